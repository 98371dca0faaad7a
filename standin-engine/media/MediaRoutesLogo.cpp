// Logos: the styles and wordmark fonts the engine offers, and placeholder marks drawn in the
// chosen style, font and colour, written into the project folder and served at their url.
#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTransform>
#include <QUuid>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "core/CoreRoutes.h"
#include "kit/FileNaming.h"
#include "kit/ProjectName.h"
#include "media/MediaRoutes.h"

namespace standin {

namespace {

// Every logo is drawn on a square canvas of this side.
constexpr int kSide = 1024;

// `id` is what requests send and what paintStyled compares against, `label` is shown to users, and
// `family` is the font family to load.
struct Named {
    const char* id;
    const char* label;
    const char* family;  // fonts only
};

// "minimal" has no branch of its own in paintStyled and falls through to its plain fill.
constexpr Named kStyles[] = {
    {"minimal", "Minimal", ""},   {"crystal", "Crystal", ""}, {"neon", "Neon", ""},
    {"gradient", "Gradient", ""}, {"line", "Line art", ""},   {"badge", "Vintage badge", ""},
};

constexpr Named kFonts[] = {
    {"inter", "Inter", "Inter"},
    {"inter-display", "Inter Display", "Inter Display"},
    {"sans", "DejaVu Sans", "DejaVu Sans"},
    {"serif", "DejaVu Serif", "DejaVu Serif"},
    {"mono", "DejaVu Sans Mono", "DejaVu Sans Mono"},
};

bool knownStyle(const QString& id) {
    for (const Named& s : kStyles)
        if (id == QLatin1String(s.id)) return true;
    return false;
}

std::optional<QString> fontFamily(const QString& id) {
    for (const Named& f : kFonts)
        if (id == QLatin1String(f.id)) return QString::fromLatin1(f.family);
    return std::nullopt;
}

// A colour word ("violet", "teal", "#7C3AED"); words we do not know still give a steady
// colour of their own.
QColor colourFor(const QString& word) {
    // QColor::fromString accepts colour names and #hex forms. The word is trimmed and lower-cased
    // first, so "  Teal" also works.
    const QColor named = QColor::fromString(word.trimmed().toLower());
    if (named.isValid()) return named;
    // A word QColor does not know is hashed to a hue from 0 to 359 at fixed saturation 170 and
    // value 230. That gives it a colour of its own instead of an error.
    return QColor::fromHsv(int(qHash(word.trimmed().toLower()) % 360), 170, 230);
}

// "kelmora studio" → "KS"; at most three letters.
QString initials(const QString& text) {
    // Words are split on spaces only, and each contributes its first letter in upper case. For
    // example, "north wind power co" gives "NWP". Blank text gives "?".
    QString out;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        out += word.at(0).toUpper();
        if (out.size() == 3) break;
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

QPainterPath markShape(int variant, const QRectF& box) {
    QPainterPath path;
    const QPointF c = box.center();
    const double r = box.width() / 2;
    // Only four shapes exist, so any variant number maps to one of them: 0 ellipse, 1 hexagon, 2
    // star, 3 rounded square.
    switch (variant % 4) {
        case 0:
            path.addEllipse(box);
            break;
        case 1: {  // hexagon
            for (int i = 0; i < 6; ++i) {
                // Six vertices 60° apart, starting straight up at −90°. The radius is half the box
                // width, so the box is taken to be square.
                const double a = M_PI / 3 * i - M_PI / 2;
                const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
                i == 0 ? path.moveTo(p) : path.lineTo(p);
            }
            path.closeSubpath();
            break;
        }
        case 2: {  // five-pointed star
            for (int i = 0; i < 10; ++i) {
                const double a = M_PI / 5 * i - M_PI / 2;
                // Ten points 36° apart alternate between the full radius and 45% of it, giving
                // five tips.
                const double rr = i % 2 ? r * 0.45 : r;
                const QPointF p(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
                i == 0 ? path.moveTo(p) : path.lineTo(p);
            }
            path.closeSubpath();
            break;
        }
        default:
            // The corners are rounded by 35% of the half-width.
            path.addRoundedRect(box, r * 0.35, r * 0.35);
            break;
    }
    return path;
}

struct LogoAsk {
    QString text, kind, style, color, project;
    std::optional<QString> font, reference, model;
    // The strength defaults to 0.5 and is clamped to 0 to 1 when drawn.
    double referenceStrength = 0.5;
    int count = 1;
    bool transparent = false;
};

// Fills and strokes a path in the style's manner.
// `unit` sets the stroke and glow widths: the mark's width, or a few letter heights for text.
void paintStyled(QPainter& p, const QPainterPath& path, const QString& style, const QColor& colour,
                 const QRectF& box, double unit) {
    if (style == QLatin1String("neon")) {
        // Six wide translucent strokes are laid from widest to narrowest. Their alpha of 28 builds
        // up near the line. For the mark's width of about 573, the widths run from 57 down to 9.5,
        // topped by a 6.4-wide light core.
        for (int i = 6; i >= 1; --i) {
            QColor glow = colour;
            glow.setAlpha(28);
            p.strokePath(path,
                         QPen(glow, unit / 60.0 * i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        p.strokePath(path, QPen(colour.lighter(150), unit / 90.0));
    } else if (style == QLatin1String("line")) {
        // Line art only strokes the outline and never fills it.
        p.strokePath(path, QPen(colour, unit / 40.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else if (style == QLatin1String("crystal")) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, colour.lighter(170));
        g.setColorAt(0.5, colour);
        g.setColorAt(1, colour.darker(160));
        p.fillPath(path, g);
        // Facets: lines from the centre catch the light.
        p.save();
        p.setClipPath(path);
        QPen facet(QColor(255, 255, 255, 90), unit / 200.0);
        p.setPen(facet);
        for (int i = 0; i < 6; ++i) {
            const double a = M_PI / 3 * i + 0.3;
            p.drawLine(box.center(),
                       box.center() + QPointF(std::cos(a), std::sin(a)) * box.width());
        }
        p.restore();
    } else if (style == QLatin1String("gradient")) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, colour);
        // The second stop is the same colour with its hue turned 60°.
        g.setColorAt(1, QColor::fromHsv((colour.hsvHue() + 60) % 360, colour.hsvSaturation(),
                                        colour.value()));
        p.fillPath(path, g);
    } else if (style == QLatin1String("badge")) {
        // Badge fills darker and outlines lighter than the chosen colour.
        p.fillPath(path, colour.darker(130));
        p.strokePath(path, QPen(colour.lighter(160), unit / 50.0));
    } else {
        p.fillPath(path, colour);
    }
}

QImage drawLogo(const LogoAsk& ask, qint64 seed, int index, const QImage& reference) {
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    const QColor colour = colourFor(ask.color);
    // Only neon gets a dark canvas. Asking for transparency overrides both backgrounds.
    const bool dark = ask.style == QLatin1String("neon");
    image.fill(ask.transparent ? QColor(Qt::transparent)
                               : (dark ? QColor(14, 12, 22) : QColor(248, 247, 252)));
    std::mt19937_64 random{quint64(seed)};
    // The seed picks a base shape, and the batch index shifts it. Logos in one batch therefore
    // step through the shapes, and a given seed and index always draw the same one.
    const int variant = int(random() % 4) + index;

    // The lock is declared before the painter, so the painter is destroyed and finishes first. All
    // painting is serialised with other users of media::textMutex.
    std::lock_guard lock(media::textMutex());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!reference.isNull()) {
        // The reference shows through as strongly as it is to be followed.
        p.setOpacity(std::clamp(ask.referenceStrength, 0.0, 1.0) * 0.35);
        p.drawImage(QRect(0, 0, kSide, kSide),
                    reference.scaled(kSide, kSide, Qt::KeepAspectRatioByExpanding,
                                     Qt::SmoothTransformation));
        p.setOpacity(1);
    }

    // An unknown font id is already refused by the route, so the Inter fallback serves requests
    // that name no font.
    QFont font(ask.font ? fontFamily(*ask.font).value_or(QStringLiteral("Inter"))
                        : QStringLiteral("Inter"));
    font.setWeight(QFont::Bold);
    // The mark occupies the middle 56% of the canvas, with a 22% margin on each side.
    const QRectF box(kSide * 0.22, kSide * 0.22, kSide * 0.56, kSide * 0.56);

    if (ask.kind == QLatin1String("wordmark")) {
        QString word = ask.text.trimmed();
        font.setPixelSize(200);
        QPainterPath text;
        text.addText(0, 0, font, word);
        // The word fills at most 84 % of the width and a quarter of the height.
        const QRectF raw = text.boundingRect();
        // The word is laid out at 200 px and then scaled by one factor. For example, a word
        // 1000×150 gives min(860/1000, 256/150) = 0.86, so width is the limit.
        const double fit = std::min(kSide * 0.84 / std::max(1.0, raw.width()),
                                    kSide * 0.25 / std::max(1.0, raw.height()));
        text = QTransform::fromScale(fit, fit).map(text);
        const QRectF bounds = text.boundingRect();
        // The scaled path is moved so its bounding box is centred on the canvas.
        text.translate(kSide / 2.0 - bounds.center().x(), kSide / 2.0 - bounds.center().y());
        // The stroke unit is 2.5 scaled letter heights. For example, fit 0.86 gives a unit of 430.
        paintStyled(p, text, ask.style, colour, text.boundingRect(), 200 * fit * 2.5);
    } else {
        const QPainterPath shape = markShape(variant, box);
        paintStyled(p, shape, ask.style, colour, box, box.width());
        if (ask.kind == QLatin1String("lettermark")) {
            // The initials are 38% of the box height.
            font.setPixelSize(int(box.height() * 0.38));
            QPainterPath letters;
            letters.addText(0, 0, font, initials(ask.text));
            const QRectF bounds = letters.boundingRect();
            letters.translate(box.center().x() - bounds.center().x(),
                              box.center().y() - bounds.center().y());
            // Line and neon leave the shape's interior unfilled, so the letters take the colour.
            // On filled shapes they are near-white.
            const bool outline =
                ask.style == QLatin1String("line") || ask.style == QLatin1String("neon");
            p.fillPath(letters, outline ? colour : QColor(255, 255, 255, 235));
        } else {
            // A symbol gets an inner accent that differs from one variant to the next.
            const QRectF inner = box.adjusted(box.width() * 0.3, box.height() * 0.3,
                                              -box.width() * 0.3, -box.height() * 0.3);
            // The accent sits in the middle 40% of the box and uses the next shape along, so it
            // never repeats the outer shape.
            const QPainterPath accent = markShape(variant + 1, inner);
            p.fillPath(accent, dark || ask.style == QLatin1String("line")
                                   ? colour.lighter(140)
                                   : QColor(255, 255, 255, 200));
        }
    }
    return image;
}

// The font family is not sent. Clients only see id and label.
QJsonArray namedList(const Named* begin, const Named* end) {
    QJsonArray out;
    for (const Named* n = begin; n != end; ++n)
        out.append(QJsonObject{{"id", n->id}, {"label", n->label}});
    return out;
}

}  // namespace

void registerLogoRoutes(httplib::Server& server, EngineContext& ctx) {
    server.Get("/api/logo/styles", [](const httplib::Request&, httplib::Response& res) {
        replyJson(res, QJsonObject{{"styles", namedList(std::begin(kStyles), std::end(kStyles))}});
    });
    server.Get("/api/logo/fonts", [](const httplib::Request&, httplib::Response& res) {
        replyJson(res, QJsonObject{{"fonts", namedList(std::begin(kFonts), std::end(kFonts))}});
    });

    server.Post("/api/logo/generate", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        LogoAsk ask;
        ask.text = body->req<QString>("text");
        ask.kind = body->req<QString>("kind");
        ask.style = body->req<QString>("style");
        ask.color = body->req<QString>("color");
        ask.count = body->req<int>("count");
        ask.transparent = body->req<bool>("transparent");
        ask.project = body->req<QString>("project");
        ask.font = body->opt<QString>("font");
        ask.reference = body->opt<QString>("reference");
        // `reference_strength` is optional and defaults to 0.5.
        ask.referenceStrength = body->get<double>("reference_strength", 0.5);
        ask.model = body->opt<QString>("model");

        // Each check answers with 422 before any file is read or written.
        if (ask.text.trimmed().isEmpty())
            return replyDetail(res, 422,
                               QStringLiteral("Enter a name or description for the logo."));
        if (ask.kind != QLatin1String("symbol") && ask.kind != QLatin1String("wordmark") &&
            ask.kind != QLatin1String("lettermark"))
            return replyDetail(res, 422, QStringLiteral("Unknown logo kind: %1").arg(ask.kind));
        if (!knownStyle(ask.style))
            return replyDetail(res, 422, QStringLiteral("Unknown logo style: %1").arg(ask.style));
        if (ask.font && !fontFamily(*ask.font))
            return replyDetail(res, 422, QStringLiteral("Unknown font: %1").arg(*ask.font));
        if (ask.count < 1 || ask.count > 8)
            return replyDetail(res, 422, QStringLiteral("Render 1 to 8 logos at a time."));
        QImage reference;
        std::optional<QString> referenceFile;
        // handedFile resolves the reference path. When it gives none, the request is refused with
        // 403; with no reference given, nothing is looked up.
        if (ask.reference && !(referenceFile = handedFile(ctx, *ask.reference)))
            return replyDetail(
                res, 403,
                QStringLiteral("The reference logo is not in a folder the engine reads."));
        if (referenceFile && !reference.load(*referenceFile))
            return replyDetail(res, 422, QStringLiteral("Cannot read the reference logo."));
        const auto dir = outputDir(ctx, ask.project, res);
        if (!dir) return;
        // A real run takes a while; --work-ms lets tests see a slow one.
        if (ctx.options().workMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ctx.options().workMs));

        // The reply and urls use the sanitised project name, while outputDir was given the name as
        // sent.
        const QString project = kelmora::ProjectName::sanitize(ask.project);
        QJsonArray results;
        for (int i = 0; i < ask.count; ++i) {
            // Each logo gets its own seed from 1 to 1,999,999,999. The seed goes into the file
            // name and the reply, and drawLogo uses it to choose the shape.
            const qint64 seed = qint64(QRandomGenerator::global()->bounded(1, 2'000'000'000));
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            const QString file =
                kelmora::FileNaming::make(QStringLiteral("logo-%1-%2").arg(ask.kind, ask.style),
                                          seed, QDateTime::currentDateTimeUtc(), id);
            // Logos are written one by one. The first failed write stops the batch with a 500, and
            // files written before it stay in the folder.
            if (!media::savePng(drawLogo(ask, seed, i, reference), QDir(*dir).filePath(file)))
                return replyDetail(res, 500, QStringLiteral("Cannot write %1.").arg(file));
            results.append(QJsonObject{{"file", file},
                                       {"project", project},
                                       {"url", fileUrl(project, file)},
                                       {"seed", seed}});
        }
        // The results are in drawing order, one object per logo.
        replyJson(res, QJsonObject{{"results", results}});
    });
}

}  // namespace standin
