#pragma once
// The four cloud image services whose API keys the studio keeps in the keyring, in the order
// the keys panel lists them; `id` is the provider id of the image provider and of its keyring
// entry.

#include <QList>
#include <QString>

namespace kelmora {

struct CloudProvider {
    QString id;
    QString name;
    // Where the key is made, shown under the name.
    QString hint;
};

inline const QList<CloudProvider>& cloudProviders() {
    static const QList<CloudProvider> table{
        {QStringLiteral("google"), QStringLiteral("Google Gemini"),
         QStringLiteral("aistudio.google.com/apikey")},
        {QStringLiteral("openai"), QStringLiteral("OpenAI"),
         QStringLiteral("platform.openai.com/api-keys")},
        {QStringLiteral("grok"), QStringLiteral("xAI Grok"), QStringLiteral("console.x.ai")},
        {QStringLiteral("bfl"), QStringLiteral("Black Forest Labs"),
         QStringLiteral("dashboard.bfl.ai")},
    };
    return table;
}

}  // namespace kelmora
