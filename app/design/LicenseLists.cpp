// The fixed lists of the licences sheet.
#include <QUuid>

#include "LicensesView.h"

namespace kelmora {
namespace {

using Comp = LicensesView::Comp;

// Each call makes a fresh random id, so building the lists twice gives different ids for the same
// component. The braces fill Comp's members in declaration order: the id first, then name, licence
// and source address.
Comp row(QString name, QString license, QString url) {
    return {QUuid::createUuid(), std::move(name), std::move(license), std::move(url)};
}

}  // namespace

// Rows appear on the sheet in this order, within the GPL section. Every row here shares one
// licence string.
QList<Comp> licensesGpl() {
    const QString gpl3 = u"GPL-3.0-or-later"_qs;
    return {
        row(u"draw-things-cli"_qs, gpl3,
            u"https://github.com/drawthingsai/draw-things-community"_qs),
        row(u"FFmpeg"_qs, gpl3, u"https://ffmpeg.org"_qs),
        row(u"eSpeak NG"_qs, gpl3, u"https://github.com/espeak-ng/espeak-ng"_qs),
        row(u"Piper (piper-tts)"_qs, gpl3, u"https://github.com/rhasspy/piper"_qs),
        row(u"phonemizer (TTS G2P, via Kokoro)"_qs, gpl3,
            u"https://github.com/bootphon/phonemizer"_qs),
    };
}

// The LGPL section's rows, each with its own licence version.
QList<Comp> licensesLgpl() {
    return {
        row(u"num2words"_qs, u"LGPL-2.1"_qs, u"https://github.com/savoirfairelinux/num2words"_qs),
        row(u"frozendict"_qs, u"LGPL-3.0"_qs,
            u"https://github.com/Marco-Sulla/python-frozendict"_qs),
    };
}

// The permissive section's rows. A licence string may join two licences with a slash where one row
// covers two projects.
QList<Comp> licensesPermissive() {
    return {
        row(u"Python (CPython)"_qs, u"PSF-2.0"_qs, u"https://www.python.org"_qs),
        row(u"PyTorch"_qs, u"BSD-3-Clause"_qs, u"https://pytorch.org"_qs),
        row(u"MLX"_qs, u"MIT"_qs, u"https://github.com/ml-explore/mlx"_qs),
        row(u"mflux"_qs, u"MIT"_qs, u"https://github.com/filipstrand/mflux"_qs),
        row(u"Kokoro / Misaki (TTS)"_qs, u"Apache-2.0"_qs, u"https://github.com/hexgrad/kokoro"_qs),
        row(u"FastAPI / Uvicorn"_qs, u"MIT / BSD-3"_qs, u"https://fastapi.tiangolo.com"_qs),
        row(u"Hugging Face (hub, diffusers, transformers)"_qs, u"Apache-2.0"_qs,
            u"https://github.com/huggingface"_qs),
        row(u"rembg / BiRefNet (background removal)"_qs, u"MIT"_qs,
            u"https://github.com/danielgatis/rembg"_qs),
        row(u"Real-ESRGAN (ncnn upscaler)"_qs, u"BSD-3-Clause"_qs,
            u"https://github.com/xinntao/Real-ESRGAN-ncnn-vulkan"_qs),
    };
}

// The libraries the studio's own program links, as its dynamic section names them (a design
// test holds the two together); libsecret, which QtKeychain loads at run time to reach the
// system keyring; and libsodium, Linux-PAM, libheif, libdeflate and FFmpeg's libraries, which
// the studio loads itself the first time it needs them. Libraries that only the stand-in engine or the
// tests link are not listed.
QList<Comp> licensesAppLinked() {
    // A plain-http address is kept here, and LicensesView::sourceUrl accepts both http and https.
    // An address must have a host, or its Source button does nothing.
    return {
        row(u"Qt 6 (core, GUI, widgets, network)"_qs, u"LGPL-3.0"_qs, u"https://www.qt.io"_qs),
        row(u"QCoro (coroutines for Qt)"_qs, u"MIT"_qs, u"https://github.com/qcoro/qcoro"_qs),
        row(u"QtKeychain (API keys in the system keyring)"_qs, u"BSD-3-Clause"_qs,
            u"https://github.com/frankosterfeld/qtkeychain"_qs),
        row(u"ICU (sentence breaks of speech scripts)"_qs,
            u"Unicode-DFS-2016 (the ICU licence)"_qs, u"https://icu.unicode.org"_qs),
        row(u"libpng (the image tools' PNG files)"_qs, u"libpng-2.0"_qs,
            u"http://www.libpng.org/pub/png/libpng.html"_qs),
        row(u"Fontconfig (the system's fonts, read early at start)"_qs, u"MIT-style (HPND)"_qs,
            u"https://www.freedesktop.org/wiki/Software/fontconfig/"_qs),
        row(u"libsecret (loaded by QtKeychain)"_qs, u"LGPL-2.1-or-later"_qs,
            u"https://gitlab.gnome.org/GNOME/libsecret"_qs),
        row(u"OpenCV (on-device cut-outs and saliency crops)"_qs, u"Apache-2.0"_qs,
            u"https://opencv.org"_qs),
        row(u"FFmpeg libraries (video frames, durations and posters)"_qs,
            u"LGPL-2.1-or-later (GPL-2.0-or-later as Debian builds them)"_qs,
            u"https://ffmpeg.org"_qs),
        row(u"libsodium (the private-projects password)"_qs, u"ISC"_qs,
            u"https://libsodium.org"_qs),
        row(u"Linux-PAM (system authentication)"_qs, u"BSD-3-Clause OR GPL-2.0-or-later"_qs,
            u"https://github.com/linux-pam/linux-pam"_qs),
        row(u"libheif (HEIC and HEIF photos)"_qs, u"LGPL-3.0-or-later"_qs,
            u"https://github.com/strukturag/libheif"_qs),
        row(u"libdeflate (reading and writing PNG images)"_qs, u"MIT"_qs,
            u"https://github.com/ebiggers/libdeflate"_qs),
    };
}

// The first row groups six font families under one licence, and its licence text says where the
// full notices are kept.
QList<Comp> licensesFonts() {
    return {
        row(u"Poppins · Anton · Bebas Neue · Righteous · Pacifico · DM Serif Display (logo "
            "wordmarks)"_qs,
            u"SIL OFL 1.1 — full notices ship in the engine bundle (engine/fonts/OFL.txt)"_qs,
            u"https://openfontlicense.org"_qs),
        row(u"Inter (interface text)"_qs, u"SIL OFL 1.1"_qs, u"https://rsms.me/inter/"_qs),
        row(u"Material Icons (interface icons)"_qs, u"Apache-2.0"_qs,
            u"https://github.com/google/material-design-icons"_qs),
        row(u"Noto Color Emoji"_qs, u"SIL OFL 1.1"_qs,
            u"https://github.com/googlefonts/noto-emoji"_qs),
    };
}

}  // namespace kelmora
