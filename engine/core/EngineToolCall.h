#pragma once
// The calls every tool family of the engine makes the same way: a tool that writes a file into
// the project folder and names it, the "installed?" probe and the install of an add-on tool,
// and reading the engine's "detail" from a failure reply. None of them throws; each ends in a
// result or a sentence for the user.
//
//   FileResult r = co_await EngineToolCall::fileTool(client, "/api/video/reframe", body,
//                                                    {.status = "Reframe failed "});

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/EngineClient.h"
#include "engine/core/FileResult.h"
#include "kit/Json.h"

namespace kelmora {

class EngineToolCall {
public:
    // How one tool words its failures.
    struct Texts {
        // For a transport failure; none: the failure's own sentence.
        OptionalText transport{};
        // Starts the sentence for a failed status without a detail: "Reframe failed " gives
        // "Reframe failed (500).".
        QString status;
        // For a 2xx reply that does not carry a file name; none: unreadableReplyText(). A reply
        // naming a file that is no tool's output always gives badNameText().
        OptionalText unreadable{};
    };

    // A tool POST on the long session whose 2xx reply is {"file": <name>}: the file, or the
    // engine's detail, or the sentence `texts` gives for the failure. A name that is no tool's
    // output (isOutputName) gives badNameText(). The request is aborted when `abortWith` is
    // destroyed (EngineSession::post).
    static QCoro::Task<FileResult> fileTool(EngineClient& client, QString path, QJsonObject body,
                                            Texts texts, const QObject* abortWith = nullptr);

    // An audio POST through EngineClient::audioPost whose file must be a tool's output
    // (isOutputName); any other name gives badNameText().
    static QCoro::Task<FileResult> audioFile(EngineClient& client, QString path, QJsonObject body);

    // Whether the engine reports the add-on at `path` as installed ({"installed": bool}; the
    // engine may also answer null). Every failure is false.
    static QCoro::Task<bool> installed(EngineClient& client, QString path);
    // Installs an add-on (an empty POST on the long session). None on success, else the
    // engine's detail, or `connectionSentence` when there was no usable answer.
    static QCoro::Task<OptionalText> install(EngineClient& client, QString path,
                                             QString connectionSentence);

    // True for a file name a tool may answer with: a bare name in the project folder that is
    // neither the project's manifest nor a hidden file (FileNaming::isOutputName). Every tool
    // family checks the names it is given with this.
    static bool isOutputName(const QString& name);
    // Throws json::DecodeError at `o`'s "file" when `name` is not a tool's output.
    static void requireOutputName(const json::Object& o, const QString& name);
    // True for the error requireOutputName throws.
    static bool isBadName(const json::DecodeError& error);
    // What a user reads when a tool's reply names a file that is not its output, whatever the
    // tool: the engine did answer, so it is worded as an unreadable reply, never as a lost
    // connection.
    static QString badNameText();

    // The string under "detail" of a JSON object reply; none for anything else.
    static std::optional<QString> detailOf(const QByteArray& body);
    // What a user sees when a reply does not carry what it should.
    static QString unreadableReplyText(const json::DecodeError& error);
};

}  // namespace kelmora
