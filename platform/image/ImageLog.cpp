#include "platform/image/ImageLog_p.h"

namespace platform::image {

// Information only: nothing shows unless the category is switched on.
Q_LOGGING_CATEGORY(lcImage, "scribora.platform.image", QtWarningMsg)

} // namespace platform::image
