// A vCard file, arbitrary bytes: unfolding, parameters, quoted-printable,
// charsets and the mapping onto contact items.
#include <QByteArray>

#include <cstdint>
#include <vector>

#include "exchange/VCardReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    std::vector<OutlookItem> items;
    CVCardReader reader(COleDateTime(2025, 3, 7, 9, 0, 0));
    reader.Read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("fuzz.vcf"), items);
    return 0;
}
