/*
 * Holds the built-in prompt recipes, built once on first call and returned by reference. applied
 * fills a recipe's scaffold with a subject, and qHash covers the same fields that the defaulted ==
 * compares.
 */
#include "Blueprint.h"

namespace kelmora {

const QList<Blueprint>& Blueprint::all() {
    static const QList<Blueprint> recipes = {
        {"cinematic-portrait", "Cinematic Portrait", "Dramatic, film-still look", "person.fill",
         "a cinematic portrait of {subject}, dramatic lighting, 85mm lens, shallow depth of "
         "field, film still, highly detailed",
         qualityNegative, 28, 4.0, 832, 1216},
        {"product-shot", "Product Shot", "Studio, commercial", "shippingbox.fill",
         "a professional product photo of {subject}, studio lighting, clean seamless background, "
         "sharp focus, commercial photography, high detail",
         qualityNegative, 30, 4.5, 1024, 1024},
        {"photoreal-landscape", "Landscape", "Golden-hour, ultra detailed", "mountain.2.fill",
         "a breathtaking landscape photo of {subject}, golden hour light, ultra detailed, wide "
         "angle, 8k",
         qualityNegative, 26, 3.5, 1216, 832},
        {"concept-art", "Concept Art", "Epic digital painting", "paintbrush.pointed.fill",
         "epic concept art of {subject}, digital painting, dramatic atmosphere, intricate "
         "detail, trending on artstation",
         qualityNegative, 28, 5.0, 1216, 832},
        {"anime-scene", "Anime", "Clean, vibrant cel art", "sparkles",
         "anime style illustration of {subject}, vibrant colors, clean lineart, cel shaded, "
         "studio quality",
         qualityNegative, 26, 5.0, 832, 1216},
        {"logo-icon", "Logo", "Minimal flat vector", "app.gift.fill",
         "a minimalist flat vector logo of {subject}, clean geometric design, centered, solid "
         "background, crisp edges",
         QStringLiteral("photo, photorealistic, 3d, noisy, cluttered, ") + qualityNegative, 24, 4.5,
         1024, 1024},
    };
    return recipes;
}

QString Blueprint::applied(const QString& subject) const {
    // With a subject of "  a red fox ", the portrait recipe gives "a cinematic portrait of a red
    // fox, dramatic lighting, …", while a subject of only spaces gives "…portrait of your subject,
    // …".
    QString s = subject.trimmed();
    if (s.isEmpty()) s = QStringLiteral("your subject");
    // promptScaffold is copied first, because the method is const and QString::replace changes the
    // string it is called on.
    return QString(promptScaffold).replace(QStringLiteral("{subject}"), s);
}

size_t qHash(const Blueprint& v, size_t seed) {
    // All ten fields are hashed, so two recipes that compare equal always hash alike.
    return hashAll(seed, v.id, v.name, v.subtitle, v.icon, v.promptScaffold, v.negativePrompt,
                   v.steps, v.guidance, v.width, v.height);
}

}  // namespace kelmora
