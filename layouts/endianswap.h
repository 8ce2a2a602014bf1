#pragma once

// Conversion of the big-endian card and logbook records to host byte order and back.
// Every routine swaps exactly the 16-bit and 32-bit fields of its layout in place, so the same
// call converts in both directions; `toHost` also clears the top byte of 24-bit links after the swap.

#include "loglayouts.h"

#include <cstddef>

namespace CardLayouts {

void swapCardInfo(LOGMAP_CARDINFO_STRUCT_T* record, bool toHost);
void swapStaticUserInfo(LOGMAP_STATICUSERINFO_STRUCT_T* record);
void swapStaticUserInfo(LOGMAP_STATICUSERINFO_Kelm5_STRUCT_T* record);
// One 74-byte copy of a dynamic user record.
void swapDynamicUserInfo(LOGMAP_DYNAMICUSERINFO_STRUCT_T* record, bool toHost);
void swapCustomWorkout(LOGMAP_CUSTOMWORKOUTDATA_STRUCT_T* record, bool toHost);
void swapCustomWorkout(LOGMAP_CUSTOMWORKOUTDATA_Kelm5_STRUCT_T* record, bool toHost);
void swapCustomInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_STRUCT_T* record, bool toHost);
void swapCustomInterval(LOGMAP_CUSTOMWORKOUTINTERVAL_Kelm5_STRUCT_T* record, bool toHost);

// Swaps the fixed area of a card image (the first 3948 bytes): the three card information copies,
// and for each user slot the static record, the three dynamic copies, the five custom headers and,
// only for a defined user, the thirty custom interval records. False when the image is shorter.
bool swapCardFixedArea(unsigned char* image, std::size_t size, bool toHost);

// Size of the card workout record at `record` from its single-byte fields (type and count), by the
// body table of the card: 0 when the type has no body or the record does not fit in `available`.
unsigned int cardRecordSize(const unsigned char* record, std::size_t available);
// Swaps one card workout record; returns its size, or 0 (nothing swapped) as cardRecordSize.
unsigned int swapCardWorkoutRecord(unsigned char* record, std::size_t available, bool toHost);

// Size of the Kelm5 workout record at `record` (log header and workout header present), 0 when its
// type has no body or it does not fit in `available`.
unsigned int kelm5RecordSize(const unsigned char* record, std::size_t available);
// Swaps one Kelm5 workout record; returns its size, or 0 (nothing swapped).
unsigned int swapKelm5WorkoutRecord(unsigned char* record, std::size_t available, bool toHost);

} // namespace CardLayouts
