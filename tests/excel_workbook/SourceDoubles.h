#pragma once
// Byte sources that count reads or fail writes, wrapped around a real one.
#include "excel/workbook/ByteSource.h"

#include <memory>

namespace wbtest {

class ProbeSource : public YExcel::ByteSource {
public:
    // Fails every write after the first allowedWrites block writes (-1: never).
    struct Counts {
        int reads = 0;
        int writes = 0;
    };
    // syncFails: the disk refuses what was written when it is synced.
    ProbeSource(std::unique_ptr<YExcel::ByteSource> inner, int allowedWrites = -1,
                std::shared_ptr<Counts> counts = std::make_shared<Counts>(), bool syncFails = false)
        : inner_(std::move(inner)), allowed_(allowedWrites), counts_(std::move(counts)), syncFails_(syncFails) {}

    std::uint64_t Size() const override { return inner_->Size(); }
    bool Writable() const override { return inner_->Writable(); }
    bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) override
    {
        ++counts_->reads;
        return inner_->ReadAt(offset, out, n);
    }
    bool WriteAt(std::uint64_t offset, const std::uint8_t* in, std::size_t n) override
    {
        if (allowed_ >= 0 && counts_->writes >= allowed_)
            return false;
        ++counts_->writes;
        return inner_->WriteAt(offset, in, n);
    }
    bool Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
    bool Sync() override { return !syncFails_ && inner_->Sync(); }

private:
    std::unique_ptr<YExcel::ByteSource> inner_;
    int allowed_;
    std::shared_ptr<Counts> counts_;
    bool syncFails_;
};

} // namespace wbtest
