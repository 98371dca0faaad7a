// The model tools in the whole window, each on a small scripted engine that answers from this
// file (no network, no stand-in process): the Civitai browser with results, a running download
// and an outcome; the same results with a version menu open; the Civitai browser before a key
// is saved; the LoRA training panel with a
// running job, with a finished one and asking before a run replaces that one's LoRA; the audio
// models panel with voices in every state.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "Boards.h"
#include "WindowShot.h"
#include "app/design/DT.h"
#include "app/library/AudioModelsPanelFlow.h"
#include "app/library/CivitaiPanelFlow.h"
#include "app/library/CivitaiPanelRow.h"
#include "app/library/ModelToolsArea.h"
#include "app/library/ModelToolsState.h"
#include "app/library/TrainingPanelFlow.h"
#include "app/root/ContentView.h"
#include "engine/media/EngineCivitai.h"

namespace kelmora::gallery {

namespace {

// What the window's model tools remember.
ModelToolsState& modelToolsOf(ContentView& v) {
    // Returns the state held by the view's ModelToolsServices child; the view must already own
    // one, because the lookup result is dereferenced without a check.
    return v.findChild<ModelToolsServices*>()->state();
}

// An engine of fixed answers, on the loopback address in this thread: one reply per path
// (query ignored), anything else 404.
class BoardEngine : public QObject {
public:
    // Listening on LocalHost with no port given lets the system pick a free one, which base() then
    // reads back. One newConnection signal can stand for several waiting sockets, so the handler
    // drains them all. /api/status is registered first so every board's engine reports itself ok
    // and not busy unless a later json() call replaces it.
    BoardEngine() {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) serve(socket);
        });
        json("/api/status", QJsonObject{{"status", "ok"}, {"busy", false}});
    }
    // Boards pass this URL to windowShot, so the window under test talks only to this engine; the
    // port comes from listen(), so two engines never share one.
    QUrl base() const { return QUrl(u"http://127.0.0.1:%1"_qs.arg(m_server.serverPort())); }

    // Arrays and objects are serialized as they are; any other JSON value goes through toObject()
    // and is sent as an empty object. A second call for the same path overwrites the first reply.
    void json(const QString& path, const QJsonValue& value) {
        const QByteArray body = value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                                : QJsonDocument(value.toObject()).toJson();
        m_replies[path] = {body, "application/json"};
    }
    // Stores raw bytes as they are, for thumbnail paths that the results name.
    void png(const QString& path, const QByteArray& bytes) {
        m_replies[path] = {bytes, "image/png"};
    }

private:
    // A stored answer: the body bytes and the Content-Type header value sent with them.
    struct Reply {
        QByteArray body;
        QByteArray type;
    };

    // A request can arrive in several reads, so bytes collect in m_buffers per socket until the
    // header end and the whole declared body are present. Only then is one reply written, after
    // which the connection is closed.
    void serve(QTcpSocket* socket) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray& buffer = m_buffers[socket];
            buffer += socket->readAll();
            // No blank line after the headers yet: wait for more data on the next readyRead.
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> head = buffer.left(end).split('\n');
            qsizetype length = 0;
            for (const QByteArray& line : head)
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The body is never parsed, only waited for: with the header end at 120 and a length
            // of 30, the buffer must hold 120 + 4 + 30 = 154 bytes.
            if (buffer.size() < end + 4 + length) return;
            // From a request line such as "GET /api/civitai/search?q=style HTTP/1.1", the second
            // space-separated word is the target; everything from '?' on is then dropped, so every
            // query to a path gets the same reply.
            const QList<QByteArray> request = head.first().trimmed().split(' ');
            QString path = request.size() > 1 ? QString::fromLatin1(request.at(1)) : QString();
            path = path.section(QLatin1Char('?'), 0, 0);
            const auto it = m_replies.constFind(path);
            // Unregistered paths get a JSON body with status 404, so the client sees a well-formed
            // error.
            const Reply reply = it != m_replies.constEnd()
                                    ? *it
                                    : Reply{R"({"detail":"not here"})", "application/json"};
            const QByteArray status = it != m_replies.constEnd() ? "200 OK" : "404 Not Found";
            // "Connection: close" plus disconnectFromHost means each connection carries exactly
            // one request.
            socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + reply.type +
                          "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + reply.body);
            socket->disconnectFromHost();
            // The socket's buffer is dropped at once, so the hash holds no key for a socket about
            // to be deleted.
            m_buffers.remove(socket);
        });
        // The socket is the context object of both connections, so its lambdas go away with it
        // when deleteLater runs after disconnection.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    QHash<QString, Reply> m_replies;
    // Partial requests, one per open socket, kept only until that socket's reply is written.
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// A catalogue picture: a soft diagonal gradient in two hues, drawn here.
QByteArray picture(float hue) {
    // 160×160 picture; the gradient runs from the given hue to the hue 0.12 further round the
    // wheel, wrapped by fmod (0.92 ends at 0.04), and darkens from value 0.85 to 0.35.
    QImage image(160, 160, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 160, 160);
    g.setColorAt(0, QColor::fromHsvF(hue, 0.55f, 0.85f));
    g.setColorAt(1, QColor::fromHsvF(std::fmod(hue + 0.12f, 1.f), 0.7f, 0.35f));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    // A translucent white disc (alpha 60) over the gradient.
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QPointF(100, 60), 34, 34);
    p.end();
    // The image is PNG-encoded into memory so the engine can serve the bytes as they are.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Empty fp or precision leaves that key out of the object entirely, rather than sending an empty
// string.
QJsonObject file(const QString& name, int mb, const QString& fp, const QString& precision) {
    QJsonObject o{{"name", name},
                  {"size_mb", mb},
                  {"download_url", "https://civitai.com/api/download/models/1?file=" + name}};
    if (!fp.isEmpty()) o.insert("fp", fp);
    if (!precision.isEmpty()) o.insert("precision", precision);
    return o;
}

// The filename is the lowercased name with spaces turned to underscores ("Film Grain Style" gives
// "film_grain_style.safetensors"). The thumb path embeds the id, so it must match the png() paths
// registered by the boards.
QJsonObject result(int id, const QString& name, const QString& type, const QString& base, int mb,
                   bool nsfw, QJsonArray versions) {
    return {{"id", id},
            {"name", name},
            {"type", type},
            {"base", base},
            {"size_mb", mb},
            {"download_url", "https://civitai.com/api/download/models/" + QString::number(id)},
            {"filename", name.toLower().replace(' ', '_') + ".safetensors"},
            {"thumb", "/api/civitai/thumb/" + QString::number(id) + ".png"},
            {"nsfw", nsfw},
            {"versions", versions}};
}

// Five results covering different row cases: two versions with different bases, versions with no
// base of their own, one result flagged nsfw, and one version holding two files that carry fp and
// precision.
QJsonArray civitaiResults() {
    return {
        result(
            4301, "Film Grain Style", "LORA", "SDXL 1.0", 218, false,
            {QJsonObject{{"name", "v1.2"},
                         {"base", "SDXL 1.0"},
                         {"files", QJsonArray{file("film_grain_v12.safetensors", 218, "", "")}}},
             QJsonObject{{"name", "v1.0"},
                         {"base", "SD 1.5"},
                         {"files", QJsonArray{file("film_grain_v10.safetensors", 144, "", "")}}}}),
        result(4302, "Watercolor Dreams", "LORA", "Flux.1 D", 164, false,
               {QJsonObject{{"name", "v1"},
                            {"files", QJsonArray{file("watercolor.safetensors", 164, "", "")}}}}),
        result(4303, "Detail Tweaker XL", "LORA", "SDXL 1.0", 223, false,
               {QJsonObject{
                   {"name", "v1.0"},
                   {"files", QJsonArray{file("detail_tweaker_xl.safetensors", 223, "", "")}}}}),
        result(4304, "Boudoir Lighting", "LORA", "Pony", 218, true,
               {QJsonObject{{"name", "v1"},
                            {"files", QJsonArray{file("boudoir.safetensors", 218, "", "")}}}}),
        result(4201, "Juggernaut XL", "LORA", "Illustrious", 6776, false,
               {QJsonObject{
                   {"name", "Ragnarok"},
                   {"base", "SDXL 1.0"},
                   {"files", QJsonArray{file("jugg_fp16.safetensors", 6776, "fp16", "pruned"),
                                        file("jugg_fp32.safetensors", 13552, "fp32", "full")}}}}),
    };
}

// Three checkpoints, one of them not downloaded.
QJsonArray checkpoints() {
    auto row = [](const char* ckpt, const char* label, const char* family, bool downloaded) {
        return QJsonObject{
            {"ckpt", ckpt}, {"label", label}, {"family", family}, {"downloaded", downloaded}};
    };
    return {row("sd_xl_base_1.0.ckpt", "SDXL Base 1.0", "SDXL", true),
            row("flux_2_klein_4b_q6p.ckpt", "FLUX.2 Klein 4B", "FLUX.2", false),
            row("z_image_turbo_1.0_q6p.ckpt", "Z-Image Turbo", "Z-Image", true)};
}

// Selects the app mode (photo unless given), hides the home page and shows the left panel on the
// requested panel.
void openPanel(ContentView& v, LeftPanel panel, AppMode mode = AppMode::photo) {
    WorkspaceState& ws = v.state().workspace();
    ws.setAppMode(mode);
    ws.setShowHome(false);
    ws.setShowLeftPanel(true);
    ws.setLeftPanel(panel);
}

ModelToolsServices& servicesOf(ContentView& v) {
    return *v.findChild<ModelToolsServices*>();
}

QWidget* civitaiResultsBoard() {
    // The engine is a local object, so it answers only until this function returns; everything the
    // board needs must be fetched within windowShot.
    BoardEngine engine;
    engine.json("/api/civitai/token", QJsonObject{{"set", true}});
    engine.json("/api/civitai/search", civitaiResults());
    engine.json("/api/dt/models", checkpoints());
    // 1380 of the 6776 MB the last result weighs, about a fifth of the way through.
    engine.json("/api/civitai/download/status",
                QJsonObject{{"status", "downloading"}, {"done_mb", 1380}, {"total_mb", 6776}});
    // hues and ids are parallel arrays; each id must be one of civitaiResults()'s ids, or its
    // row's thumbnail path gets a 404.
    const float hues[] = {0.07f, 0.55f, 0.33f, 0.92f, 0.72f};
    const int ids[] = {4301, 4302, 4303, 4304, 4201};
    for (int i = 0; i < 5; ++i)
        engine.png("/api/civitai/thumb/" + QString::number(ids[i]) + ".png", picture(hues[i]));
    return windowShot(
        [](ContentView& v) {
            ModelToolsServices& services = servicesOf(v);
            ModelToolsState& tools = modelToolsOf(v);
            tools.setCivitaiQuery(u"style"_qs);
            tools.setCivitaiType(ModelToolsState::loraType);
            // The outcome notice is set straight in the state, so no download has to finish for it
            // to appear.
            tools.setCivitaiNotice(
                u"LoRA downloaded and added to the active model: "
                u"detail_tweaker_xl.safetensors. Ready to generate."_qs);
            // The checkpoint list, the search and the download status are all requested before the
            // panel opens, so the panel can show their answers once they arrive.
            v.engine().refreshDTModels();
            services.civitaiFlow().search();
            services.civitai().refreshCivitaiDownload();
            openPanel(v, LeftPanel::civitai);
            // The shot waits for all five results and for a download status, since the board shows
            // both.
            pumpUntil([&] {
                return services.civitai().civitaiResults().size() == 5 &&
                       services.civitai().civitaiDownload().has_value();
            });
            // Give the pictures time to arrive and decode.
            pumpUntil([] { return false; }, 700);
        },
        windowSize, engine.base());
}

// The results with a LoRA's version menu open: each version's title over its files.
QWidget* civitaiVersionsBoard() {
    // The same engine as civitaiResultsBoard but without a download status, so that path answers
    // 404.
    BoardEngine engine;
    engine.json("/api/civitai/token", QJsonObject{{"set", true}});
    engine.json("/api/civitai/search", civitaiResults());
    engine.json("/api/dt/models", checkpoints());
    const float hues[] = {0.07f, 0.55f, 0.33f, 0.92f, 0.72f};
    const int ids[] = {4301, 4302, 4303, 4304, 4201};
    for (int i = 0; i < 5; ++i)
        engine.png("/api/civitai/thumb/" + QString::number(ids[i]) + ".png", picture(hues[i]));
    return windowShot(
        [](ContentView& v) {
            ModelToolsServices& services = servicesOf(v);
            ModelToolsState& tools = modelToolsOf(v);
            tools.setCivitaiQuery(u"style"_qs);
            tools.setCivitaiType(ModelToolsState::loraType);
            v.engine().refreshDTModels();
            services.civitaiFlow().search();
            openPanel(v, LeftPanel::civitai);
            pumpUntil([&] { return services.civitai().civitaiResults().size() == 5; });
            pumpUntil([] { return false; }, 700);
            // The window shot draws no popup: the menu is drawn where it opens, under its button.
            for (CivitaiPanelRow* row : v.findChildren<CivitaiPanelRow*>()) {
                if (row->model().id != 4301 || !row->versionButton()) continue;
                // adjustSize() before grab() gives the menu its natural size instead of whatever
                // size it had before being shown.
                row->versionMenu()->adjustSize();
                auto* shown = new QLabel(&v);
                shown->setPixmap(row->versionMenu()->grab());
                shown->adjustSize();
                const QPoint at = row->versionButton()->mapTo(&v, QPoint(0, 0));
                // The grabbed picture is placed at the button's left edge, just below its bottom
                // edge, in the view's coordinates.
                shown->move(at.x(), at.y() + row->versionButton()->height());
                shown->show();
            }
        },
        windowSize, engine.base());
}

QWidget* civitaiNoKeyBoard() {
    // Only the token path reports no key; any other request from the panel gets 404.
    BoardEngine engine;
    engine.json("/api/civitai/token", QJsonObject{{"set", false}});
    return windowShot(
        [](ContentView& v) {
            // The notice is set directly in state, with no download attempted.
            modelToolsOf(v).setCivitaiNotice(
                u"Download couldn't start: Engine is offline (port 8765)."_qs);
            openPanel(v, LeftPanel::civitai);
            pumpUntil([] { return false; }, 300);
        },
        windowSize, engine.base());
}

// `askReplace`: the finished job's LoRA is in the library and Start training was pressed again
// under its name, so the panel asks before replacing it.
QWidget* trainingBoard(bool running, const QString& scratch, bool askReplace = false) {
    // With askReplace, the library already lists neon_portrait.safetensors, the same file a
    // finished job reports as produced.
    BoardEngine engine;
    engine.json("/api/dt/models", checkpoints());
    if (askReplace)
        engine.json("/api/dt/loras", QJsonArray{QJsonObject{{"file", "neon_portrait.safetensors"},
                                                            {"size_mb", 36}}});
    QString log;
    // Forty log lines: i = 1 gives "step 5/200  loss 0.178" and i = 40 gives "step 200/200  loss
    // 0.100".
    for (int i = 1; i <= 40; ++i)
        log += u"step %1/200  loss 0.%2  lr 1e-4\n"_qs.arg(i * 5).arg(180 - i * 2);
    QJsonObject status{{"status", running ? "running" : "done"}, {"log", log}};
    // Only a finished job names the file it produced.
    if (!running) status.insert("produced", "neon_portrait.safetensors");
    engine.json("/api/dt/train/status", status);
    return windowShot(
        [running, scratch, askReplace](ContentView& v) {
            ModelToolsState& tools = modelToolsOf(v);
            tools.setTrainDataset(scratch + u"/portrait-dataset"_qs);
            tools.setTrainName(u"neon_portrait"_qs);
            // A running job is shown with 1200 steps and a finished one with 200.
            tools.setTrainSteps(running ? 1200 : 200);
            tools.setTrainRank(32);
            tools.setTrainDryRun(false);
            v.engine().refreshDTModels();
            // The models must be loaded before the panel opens, and the train status must be in
            // before the shot or the replace step.
            pumpUntil([&] { return !v.engine().dtModels().isEmpty(); });
            openPanel(v, LeftPanel::training);
            pumpUntil([&] { return v.engine().train().has_value(); });
            if (!askReplace) return;
            // Creates the dataset folder that setTrainDataset pointed at, under the scratch
            // directory, before training is started again.
            QDir(scratch).mkpath(u"portrait-dataset"_qs);
            servicesOf(v).training().startTraining(false);
            // The dialog is looked up by object name anywhere in the window.
            pumpUntil([&] { return v.window()->findChild<QWidget*>(u"replaceLoraDialog"_qs); });
        },
        windowSize, engine.base());
}

// A Civitai LoRA whose file name the library already holds: the panel asks before the
// download replaces it.
QWidget* civitaiReplaceBoard() {
    BoardEngine engine;
    engine.json("/api/civitai/token", QJsonObject{{"set", true}});
    engine.json("/api/civitai/search", civitaiResults());
    engine.json("/api/dt/models", checkpoints());
    // This file name equals the filename that result() derives for "Film Grain Style", the first
    // search result.
    engine.json("/api/dt/loras",
                QJsonArray{QJsonObject{{"file", "film_grain_style.safetensors"}, {"size_mb", 36}}});
    return windowShot(
        [](ContentView& v) {
            ModelToolsServices& services = servicesOf(v);
            ModelToolsState& tools = modelToolsOf(v);
            tools.setCivitaiQuery(u"film"_qs);
            tools.setCivitaiType(ModelToolsState::loraType);
            v.engine().refreshDTModels();
            services.civitaiFlow().search();
            openPanel(v, LeftPanel::civitai);
            pumpUntil([&] { return !services.civitai().civitaiResults().isEmpty(); });
            // The first result is id 4301, because civitaiResults() lists it first and the engine
            // returns the array in that order.
            const CivitaiModel film = services.civitai().civitaiResults().first();
            // Download with the default version and file picked for that model; the name clash
            // with the library list is what should raise the replace dialog.
            services.civitaiFlow().downloadAndUse(film, CivitaiPanelRules::defaultChoice(film));
            pumpUntil([&] { return v.window()->findChild<QWidget*>(u"replaceLoraDialog"_qs); });
        },
        windowSize, engine.base());
}

QWidget* audioBoard() {
    BoardEngine engine;
    // Each voice row carries an id, a language, an "hf" field and whether it is downloaded; two of
    // the six are downloaded.
    auto voice = [](const char* id, const char* lang, bool downloaded) {
        return QJsonObject{
            {"id", id}, {"lang", lang}, {"hf", "voices"}, {"downloaded", downloaded}};
    };
    engine.json("/api/audio/piper/catalog",
                QJsonArray{voice("en_US-lessac-medium", "en_US", true),
                           voice("en_GB-alba-medium", "en_GB", false),
                           voice("tr_TR-dfki-medium", "tr_TR", false),
                           voice("de_DE-thorsten-medium", "de_DE", true),
                           voice("fr_FR-siwis-medium", "fr_FR", false),
                           voice("es_ES-davefx-medium", "es_ES", false)});
    // The keys reply sets only the "hf" entry to true; the board waits for the engine to report it
    // through cloudHF().
    engine.json("/api/config/keys",
                QJsonObject{{"fal", false}, {"elevenlabs", false}, {"hf", true}});
    return windowShot(
        [](ContentView& v) {
            // One voice is being installed (its install never answers here).
            modelToolsOf(v).setPiperDownloading({u"tr_TR-dfki-medium"_qs});
            openPanel(v, LeftPanel::models, AppMode::audio);
            // Waits for all six catalogue rows, then for the key state, before the shot.
            pumpUntil([&] { return modelToolsOf(v).piperCatalog().size() == 6; });
            pumpUntil([&] { return v.engine().cloudHF(); });
        },
        windowSize, engine.base());
}

}  // namespace

// Maps each board name to the function that builds it; the training boards capture scratchDir by
// value so each one runs with its own copy.
QList<Board> modelToolsBoards(const QString& scratchDir) {
    return {
        {u"modeltools-civitai"_qs, civitaiResultsBoard},
        {u"modeltools-civitai-nokey"_qs, civitaiNoKeyBoard},
        {u"modeltools-civitai-versions"_qs, civitaiVersionsBoard},
        {u"modeltools-civitai-replace"_qs, civitaiReplaceBoard},
        {u"modeltools-training-running"_qs,
         [scratchDir] { return trainingBoard(true, scratchDir); }},
        {u"modeltools-training-done"_qs, [scratchDir] { return trainingBoard(false, scratchDir); }},
        {u"modeltools-training-replace"_qs,
         [scratchDir] { return trainingBoard(false, scratchDir, true); }},
        {u"modeltools-audio"_qs, audioBoard},
    };
}

}  // namespace kelmora::gallery
