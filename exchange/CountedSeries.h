#pragma once
// The end of a repetition rule that stops after a number of occurrences,
// for the readers that turn such a rule into an end date.
#include <libical/ical.h>

// The count-th occurrence of rule from start, as libical's walk of the rule
// gives it (the rule's own COUNT is not looked at), or the last one when the
// rule has fewer. A null time when it has none.
icaltimetype CountedSeriesLast(const icalrecurrencetype& rule, const icaltimetype& start, int count);

// The same, always by walking libical's iterator occurrence by occurrence:
// what CountedSeriesLast falls back to for any rule its arithmetic does not
// cover, and the reference that arithmetic is checked against.
icaltimetype IteratedCountedSeriesLast(const icalrecurrencetype& rule, const icaltimetype& start, int count);
