#pragma once
// Small routines the action interpreter's macros use: the system's folders and
// names, with the length limits the players have always had, and ReplaceAll.
#include <QString>

namespace mq {

// The temporary folder ending in "/"; empty when it is longer than 260 characters.
QString GetTempDir();
// The logged-on user's name; empty when it is longer than 20 characters.
QString GetLogonUserName();
// The computer's name; empty when it is longer than 15 characters.
QString GetLocalComputerName();
// The folder of the system's programs ("/usr/bin"), no trailing "/".
QString GetSystemDir();
// The folder of the system's shared files ("/usr/share"), no trailing "/".
QString GetWindowsDir();

// ReplaceAll flags.
constexpr unsigned rfReplaceAll = 1;

// Replaces pattern by replacement, the first occurrence only or, with
// rfReplaceAll, every one. The search ignores case and runs over the original
// text; a replacement is never searched again. An empty pattern changes nothing.
QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement, unsigned flags);

// Limits of the routines above.
constexpr int kMaxPathLength = 260;
constexpr int kMaxUserNameLength = 20;
constexpr int kMaxComputerNameLength = 15;

}  // namespace mq
