#pragma once
// Private to platform/image: the logging category of the area, quiet by
// default (QT_LOGGING_RULES="scribora.platform.image=true" shows it). It says
// why a picture was refused or left out, for whoever debugs; users are told
// nothing here.
#include <QLoggingCategory>

namespace platform::image {

Q_DECLARE_LOGGING_CATEGORY(lcImage)

} // namespace platform::image
