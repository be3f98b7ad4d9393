// Data objects and Qt's MIME data, both ways, for drags between programs: text
// (CF_UNICODETEXT and CF_TEXT as text/plain), file lists (CF_HDROP as text/uri-list)
// and the formats registered in this system (under the clipboard's MIME types).
// Only global memory travels; the drag image stays in the process.
#ifndef PLATFORM_QT_QT_DRAG_DATA_H
#define PLATFORM_QT_QT_DRAG_DATA_H

#include "user/com_object.h"
#include "platform/com.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class QMimeData;

namespace platform::user {

// The MIME data that a drag of the data object offers other programs: what the data
// object hands out in global memory of the formats above.
std::unique_ptr<QMimeData> mime_data_of(IDataObject* data);

// A data object that holds what the MIME data offered, read now (the MIME data of a
// drag lives only as long as the drag's events). Entries that do not decode (text
// that is not UTF-8, lines of a URI list that name no local file) are left out.
ComRef<IDataObject> data_object_of(const QMimeData& mime);

// The parts, for tests: the local files of a URI list (garbage lines skipped) and the
// CF_HDROP block of a list of files; the files of such a block (an empty list for a
// block that does not hold its own header and names).
QList<QString> files_of_uri_list(const QByteArray& list);
QByteArray drop_files_block(const QList<QString>& files);
QList<QString> files_of_drop_block(const QByteArray& block);

}

#endif
