#pragma once
#include "core/Context.h"

namespace vt {

// Decodes the stored image FirmwareImageId into ImageBuffer (2 x ImageWordCount bytes).
// OperationResult -1 on entry, 0 when the whole image was decoded. A missing image
// leaves ImageBuffer as it was; a short one decodes up to its last whole group and
// leaves zeros after it. Shows no message.
void DecodeFirmwareImage(Context& c);

}  // namespace vt
