#pragma once
// What the secret store does with an entry of its file that is pending (a
// value or a removal mark the keyring did not take), given what the keyring
// shows of the name now. One table decides every case (SecretStore.cpp).
//
// The entry's record is what the planner knew of the keyring's items when
// the entry was written: how many, when the newest last changed (the
// keyring's own clock) and a fingerprint of the value they held then.
// Entries of older builds carry none.
namespace SecretDecision {

enum class Entry { WithRecord, WithoutRecord };

// Reachable: the keyring answers and a write needs no prompt. Locked: it
// answers, but a write or a read of the value would prompt. Absent: it does
// not answer, is not on the bus, or this process no longer asks it.
enum class Reach { Reachable, Locked, Absent };

// The keyring's value against what the record says it held: the same, a
// change (another value, or an item that came or went), or unknown (no
// fingerprint, or it cannot be read without a prompt).
enum class Value { Same, Changed, Unknown };

// Whether the keyring's items changed after what the record says (their
// count, or their last change on the keyring's clock; without a record, or
// with one that knows no time, against when the entry was written): newer,
// older (not after), or unknown (an item that shows no time, as a keyring
// locked since its daemon started shows).
enum class Times { Newer, Older, Unknown };

enum class Outcome {
    // The entry stays and is the value read; judged again at the next call.
    KeepPending,
    // The keyring does not hold a newer value: the entry is carried into it
    // (a mark removes the item) and then leaves the file.
    CarryIn,
    // The keyring's item changed after the entry, but whether to a new
    // value cannot be known (changed and changed back, the same value
    // stored again, a label edited): the entry is carried in as above, and
    // the user told which value is used and that another existed.
    CarryInTold,
    // The keyring took a new value after the entry: the entry leaves the
    // file and the keyring's value is read.
    TakeKeyrings,
};

Outcome Decide(Entry entry, Reach reach, Value value, Times times);

} // namespace SecretDecision
