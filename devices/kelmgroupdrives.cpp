#include "kelmgroup.h"

// The scan of mounted volumes for flash drives that carry the maker's logbook folder.
void KelmGroup::updateRemovableDriveList() {}
