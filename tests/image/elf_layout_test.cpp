// The boot image file's offsets for a given image size, and the padding around the segment.
#include <gtest/gtest.h>

#include "image/elf_writer.hpp"

namespace {

TEST(BootElfLayout, TablesFollowAFiveMegabyteSegmentInOrder) {
    const mkimage::boot_elf_layout l = mkimage::boot_elf_layout_for(5008171);
    EXPECT_EQ(l.segment_offset, 0x1000u);
    EXPECT_EQ(l.symtab_offset, 0x4C7B2Cu);
    EXPECT_EQ(l.strtab_offset, 0x4C7B8Cu);
    EXPECT_EQ(l.shstrtab_offset, 0x4C7BDDu);
    EXPECT_EQ(l.shdr_offset, 0x4C7C00u);
    EXPECT_EQ(l.file_size, 5012680u);
}

TEST(BootElfLayout, SymbolTableStartsAtTheNextMultipleOf4BehindTheSegment) {
    struct row {
        uint32_t image_size, symtab, shdr;
    };
    // shdr: symtab + 96 + 81 + 33 = symtab + 210, rounded up to 4.
    for (const row r :
         {row{4096, 0x2000, 0x20D4}, row{4097, 0x2004, 0x20D8}, row{4098, 0x2004, 0x20D8},
          row{4099, 0x2004, 0x20D8}, row{4100, 0x2004, 0x20D8}, row{1, 0x1004, 0x10D8}}) {
        const mkimage::boot_elf_layout l = mkimage::boot_elf_layout_for(r.image_size);
        EXPECT_EQ(l.symtab_offset, r.symtab) << r.image_size;
        EXPECT_EQ(l.shdr_offset, r.shdr) << r.image_size;
        EXPECT_EQ(l.file_size, r.shdr + 200) << r.image_size;
    }
}

}  // namespace
