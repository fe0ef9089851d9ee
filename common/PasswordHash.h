#pragma once
// Stored form of the program password and its recovery answer.
//
// A stored value is "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>":
// a random 16-byte salt and a 32-byte PBKDF2-HMAC-SHA256 of the UTF-8 text,
// exactly as typed (case-sensitive, not trimmed). The iteration count is read
// back from the value, so a later change of the default keeps old values
// valid. A value without the prefix is a clear value written by an older
// program; it is still accepted, compared in constant time, and the caller
// stores it again hashed.
#include <QString>

#include <functional>

namespace passwordhash {

inline constexpr int kDefaultIterations = 600000;
inline constexpr int kSaltBytes = 16;
inline constexpr int kHashBytes = 32;
// Values that ask for more work than this are refused (a crafted file must
// not make the prompt spin for hours).
inline constexpr int kMaxIterations = 10000000;

// Fills out with n random bytes; false on failure. Replaceable in tests.
using RandomSource = std::function<bool(unsigned char* out, int n)>;

} // namespace passwordhash

// The stored form of text, or "" when the random source or the key
// derivation fails (nothing may then be written).
QString HashPassword(const QString& text, int iterations = passwordhash::kDefaultIterations,
                     const passwordhash::RandomSource& random = {});

// True when stored is a value in the hashed form (whatever its parameters).
bool IsPasswordHash(const QString& stored);

// True when text matches stored: a hashed value through its own salt and
// iteration count, a clear value by a constant-time comparison. A malformed
// hashed value (bad numbers, bad base64, wrong lengths) matches nothing.
bool VerifyPassword(const QString& text, const QString& stored);
