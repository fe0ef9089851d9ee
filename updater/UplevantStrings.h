#pragma once
// The updater's own string table. Texts are looked up in the language that
// "LanguageCode" of "SOFTWARE\DUNMARROW\KV" names (read once per process;
// 0, missing or not a number: 1042, Korean). A language without a table of
// its own gets the Korean texts.
#include <QString>

namespace uplevant {

constexpr int kKorean = 1042;

// language -1: returns the current language id. A non-zero language sets it
// and returns 1. 0: *text gets string id in the current language; returns 1
// when the table holds it.
int LoadLangString(int id, QString* text, int language = 0);
QString LangString(int id);
// Forgets the language read, so the next call reads the registry again.
void ResetLanguage();

} // namespace uplevant
