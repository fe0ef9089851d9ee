#pragma once
// The file names of the deliverables in the program folder. Names that come
// from outside (an update list) are compared with these case-insensitively.
#include <QString>

namespace deliverable {

inline QString PlannerExe() { return QStringLiteral("Trellane"); }
inline QString UpdaterExe() { return QStringLiteral("Uplevant"); }
inline QString ScheduleGridLibrary() { return QStringLiteral("libQDScheduleCtrl2.so"); }
inline QString PrintLibrary() { return QStringLiteral("libQDPrint.so"); }

} // namespace deliverable
