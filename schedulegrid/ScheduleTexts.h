/*
 * Holds the control library's display texts (type names, the property page caption, the about box
 * lines and the context-menu items) and, in a separate namespace, the identifier strings for the
 * control, its property page, type library and interfaces. Each is a constant defined inline in
 * the header, so every file that includes it shares one definition and no source file is needed.
 */
#pragma once
// The control library's own texts. They stay inside the library, apart from
// the planner's string table, since the library is a deliverable of its own.
#include <QString>

namespace schedulegrid::texts {

inline const QString kControlTypeName = QStringLiteral("QDScheduleCtrl2 Control");       // string 1
inline const QString kPropPageTypeName = QStringLiteral("QDScheduleCtrl2 Property Page"); // string 2
inline const QString kPropPageCaption = QStringLiteral("일반");                          // string 200
inline const QString kTypeLibHelp = QStringLiteral("QDScheduleCtrl ActiveX 컨트롤 모듈");
inline const QString kAboutCaption = QStringLiteral("QDScheduleCtrl Control 정보");
inline const QString kAboutLine = QStringLiteral("QDScheduleCtrl2 Control, 버전 1.0");
inline const QString kAboutOk = QStringLiteral("확인");

// The character after each ampersand is the item's keyboard mnemonic, shown underlined when the
// menu is drawn.
inline const QString kMenuAdd = QStringLiteral("예정 일정 추가(&A)");
inline const QString kMenuAddGoogle = QStringLiteral("구글 일정 추가(&Q)");
inline const QString kMenuModify = QStringLiteral("수정(&M)");
inline const QString kMenuDelete = QStringLiteral("삭제(&D)");
inline const QString kMenuCut = QStringLiteral("잘라내기(&T)");
inline const QString kMenuCopy = QStringLiteral("복사(&C)");
inline const QString kMenuPaste = QStringLiteral("붙여넣기(&P)");
inline const QString kMenuGoDay = QStringLiteral("Day 이동(&G)");

} // namespace schedulegrid::texts

namespace schedulegrid::ids {

// These are plain constexpr character literals rather than QString, so they are usable in constant
// expressions; the braced form of the first five is part of each string.
inline constexpr const char* kControlClsid = "{69D89253-E6E0-4690-9521-360E26E92476}";
inline constexpr const char* kPropPageClsid = "{074E704F-3E3C-4DD0-BC08-0BA2BEA5B825}";
inline constexpr const char* kLibId = "{28C1A027-28DE-4CEB-9123-FC22DB98E0CA}";
inline constexpr const char* kDispatchIid = "{4357E837-1156-4477-87AE-11AB6FB56DF7}";
inline constexpr const char* kEventsIid = "{4B28B537-EB11-4DC1-8FB2-28915C55C13E}";
inline constexpr const char* kControlProgId = "QDSCHEDULECTRL.QDScheduleCtrlCtrl.1";
inline constexpr const char* kPropPageProgId = "QDSCHEDULECTRL.QDScheduleCtrlPropPage.1";

} // namespace schedulegrid::ids
