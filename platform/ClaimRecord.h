#pragma once
// The record a planner keeps in each folder of its data claim while it runs:
// a small file that says who holds the folder. An flock is exact but stays
// on the one view of the folder it was taken through: it does not cross a
// FUSE view of the folder (bindfs, sshfs, a desktop's network-share mount)
// nor a file system shared by two computers that does not pass locks. The
// file's existence (created exclusively) and its contents do.
//
// A record is text, one "key value" line each, after its format line:
//   TolvaranPlanner data claim 1
//   token 4f0c...        random, one per claim: which claim made it
//   host desk-2          the computer's name, for the user
//   machine 0a1b...      /etc/machine-id
//   boot 7c3d...         /proc/sys/kernel/random/boot_id
//   pid 1234             the planner's process, as its process namespace
//   start 987654           numbers it, its start time (clock ticks after
//   pidns 4026531836       boot) and that namespace's inode
//   folder 2049:1835010  the folder's "device:inode" as the planner locked
//                          it
// The holder rewrites it as it is to keep it fresh: the same bytes, so
// nothing that compares a folder's files sees it change. No time is written
// in it: a record's age is told by its file's modification time against a
// file made just now in the same folder, both set by the file system's own
// clock, so that computers whose clocks differ agree.
#include <QByteArray>
#include <QString>

namespace claimrecord {

// The record's name in each claimed folder.
inline constexpr char kName[] = "TolvaranPlanner.in-use";
// The lease, stated once. Every time a record is judged by is the file
// system's (its record's modification time against a file made just now
// beside it); the holder's own clock only says when to look again.
//
// How often a holder rewrites its records.
inline constexpr int kRenewSeconds = 30;
// A record not rewritten for this long has missed a renewal, with room for
// one slow to land: nobody renews it. A record of this computer from before
// its start is judged so (a live clone that shares the machine id renews
// its own). One left empty or cut short past a single renewal is nobody's:
// a record is written whole the moment it is made.
inline constexpr int kUnrenewedSeconds = 2 * kRenewSeconds;
// How long a record of a planner that cannot be looked up (another
// computer's, a sandbox's) stays in force unrewritten.
inline constexpr int kLapseSeconds = 180;
// How long a holder goes on its last renewal before it reads its records
// back whole again; between, a look at each record's identity and change
// time (what a stat costs) tells before every write that it is untouched.
inline constexpr int kReadBackSeconds = kLapseSeconds / 3;

static_assert(kRenewSeconds < kUnrenewedSeconds, "a renewal lands before its record counts as unrenewed");
static_assert(kRenewSeconds < kReadBackSeconds, "a renewal reads the records back before the holder has to");
static_assert(kUnrenewedSeconds < kLapseSeconds && kReadBackSeconds < kLapseSeconds,
              "a holder renews and reads back well inside the lapse time, frozen or slow as it may be");

struct Identity {
    QByteArray token;
    QByteArray host;
    QByteArray machine;
    QByteArray boot;
    qint64 pid = 0;
    quint64 start = 0;
    quint64 pidns = 0;
    // The folder the record is in, as its planner took its flock: on this
    // computer, whoever holds that flock now tells whether the planner
    // still does, where its process cannot be looked up (a sandbox's).
    // Empty in a record that does not say.
    QByteArray folder;
};

// What a planner leaves in place of its record where it may not remove it
// (another login's file in a folder with the sticky bit, which it took over
// by rewriting it): no record of anyone, whose planner has let it go. A
// build that does not know the form reads it as a record cut short.
QByteArray Released();
bool IsReleased(const QByteArray& text);

// This process's identity under token.
Identity Own(const QByteArray& token);
// A new random token.
QByteArray NewToken();
QByteArray Text(const Identity& who);
// False for text that is not a whole record of this format.
bool Parse(const QByteArray& text, Identity& who);
// Both on this computer since its last start.
bool SameComputer(const Identity& a, const Identity& b);
// The start time of process pid as this process's /proc shows it; 0 when
// there is no such process (or it has ended), -1 when /proc does not show this process's own
// process namespace (a sandbox that kept its parent's) and cannot tell.
qint64 StartOf(qint64 pid);

} // namespace claimrecord
