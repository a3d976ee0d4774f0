#include "platform/store/Durable.h"

namespace sw {

void StorageChanged() {}

}  // namespace sw
