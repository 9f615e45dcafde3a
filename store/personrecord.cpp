/*
 * Compile-time checks that kFields tiles the record without gaps, and that 著作's 60 text bytes, CR
 * LF and 20 spaces make its 82.
 */
#include "store/personrecord.h"

namespace store {

static_assert([] {
    int offset = 0;
    for (const FieldInfo& f : kFields) {
        if (f.offset != offset)
            return false;
        offset += f.width;
    }
    return offset == kRecordSize;
}(), "the fields must follow each other without a gap and fill the record");

static_assert(kSakuTextWidth + 2 + kSakuTailSpaces == fieldInfo(Field::Saku).width);

} // namespace store
