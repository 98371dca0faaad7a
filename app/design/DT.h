#pragma once
// The studio's colour tokens. Every colour a view paints comes from here (or is plain white or
// black at a fixed opacity), so the whole window keeps one calm, dark, violet-accented look.
//
//     painter.setPen(DT::textDim);
//     painter.fillPath(path, DT::accent);

#include <QColor>

namespace kelmora {

struct DT {
    // Window and full-window background.
    static inline const QColor bg = QColor::fromRgbF(0.043f, 0.041f, 0.053f);
    // Panel and sheet background.
    static inline const QColor panel = QColor::fromRgbF(0.076f, 0.073f, 0.09f);
    // Card fill.
    static inline const QColor card = QColor::fromRgbF(0.115f, 0.11f, 0.132f);
    // Highlighted card fill.
    static inline const QColor cardHi = QColor::fromRgbF(0.155f, 0.149f, 0.176f);
    // Hairline borders and dividers: plain white at 8 %.
    static inline const QColor stroke = QColor::fromRgbF(1.f, 1.f, 1.f, 0.08f);
    // The violet accent: selection, hover and highlight marks.
    static inline const QColor accent = QColor::fromRgbF(0.518f, 0.38f, 0.965f);
    // The second, blue accent.
    static inline const QColor blue = QColor::fromRgbF(0.36f, 0.52f, 0.98f);
    // Primary text.
    static inline const QColor text = QColor::fromRgbF(0.957f, 0.955f, 0.976f);
    // Secondary text: the primary text colour itself at half strength, not a separate grey.
    static inline const QColor textDim = QColor::fromRgbF(0.957f, 0.955f, 0.976f, 0.5f);
    // The system's orange: warnings, refusals and failures (why Generate is off, an error line,
    // a failed job, an offline dot).
    static inline const QColor orange = QColor(255, 159, 10);
    // A deeper orange for the few warm marks that stand apart from those warnings: the "soon"
    // badge, the audio and video studios' hints, the word editor's error.
    static inline const QColor deepOrange = QColor::fromRgbF(1.0f, 0.584f, 0.0f);
    // The system's green: what is ready, held or done (a model that fits, an engine that
    // answers, a finished job's check mark).
    static inline const QColor green = QColor(48, 209, 88);
    // The system's red: the NSFW marks and what deletes or removes.
    static inline const QColor red = QColor(255, 69, 58);

    // A token (or any colour) at another opacity, for the many "accent at 14 %" fills.
    static QColor alpha(QColor c, qreal opacity) {
        c.setAlphaF(float(c.alphaF() * opacity));
        return c;
    }
    // Plain white at an opacity (the glass layers and hairlines are built from it).
    static QColor white(qreal opacity) { return QColor::fromRgbF(1.f, 1.f, 1.f, float(opacity)); }
    static QColor black(qreal opacity) { return QColor::fromRgbF(0.f, 0.f, 0.f, float(opacity)); }
};

}  // namespace kelmora
