// The MIME types under which clipboard formats leave the process (the clipboard and
// drags between programs share them).
#ifndef PLATFORM_USER_CLIPBOARD_MIME_H
#define PLATFORM_USER_CLIPBOARD_MIME_H

#include "platform/win_types.h"

#include <QtCore/QString>

namespace platform::user {

// The MIME type of a registered format ("application/x-tarvek-clip;name=" and its
// name in lower case); empty for a format that is not registered.
QString registered_format_mime(UINT format);
// The registered format of such a MIME type (registered now when this process has not
// yet), or 0 for another type or when no format number is left.
UINT registered_format_of_mime(const QString& mime);

}

#endif
