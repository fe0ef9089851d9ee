#pragma once
// The few Windows scalar types and constants that the program's interfaces
// are written in, so that messages, results and flags keep their widths.
#include <QtGlobal>

using BOOL = int;
using UINT = unsigned int;
using DWORD = quint32;
using WORD = quint16;
using BYTE = quint8;
using LONG = qint32;
using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;
using COLORREF = quint32;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Message-box answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

constexpr WORD LOWORD(quintptr v) { return WORD(v & 0xFFFF); }
constexpr WORD HIWORD(quintptr v) { return WORD((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return WPARAM(lo) | (WPARAM(hi) << 16); }
