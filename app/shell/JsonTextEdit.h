#pragma once
// Changes one member of a JSON object in its text and leaves every other byte as the user wrote
// it: other values keep their digits (a 20-digit integer is not rounded through a double), keys
// keep their order, the indentation, line endings, a byte-order mark and a closing line break
// stay. Assistants' configuration files are the user's own; we touch only our entry.

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>

namespace kelmora {

struct JsonTextEdit {
    // `text` holds a JSON object (an optional UTF-8 byte-order mark, white space around it);
    // callers check that before. Sets the member reached through `path` (keys from the top
    // level down, at least one) to `value`. Objects on the way that are missing are added;
    // a member on the way that is not an object is replaced by one. Of keys given more than
    // once, the last is the one that counts, as JSON readers take it. The new text is written
    // in the indentation of its neighbours; its own object keys in sorted order.
    static QByteArray setMember(const QByteArray& text, const QStringList& path,
                                const QJsonValue& value);
};

}  // namespace kelmora
