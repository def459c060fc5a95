#include "Appearance.h"

#include "Counted.h"
#include "Files.h"
#include "SymbolMap.h"
#include "VisibleText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcAppearance, "korvane.appearance")

namespace {

struct Lab
{
    double l, a, b;
};

double toLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double toGamma(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

Lab toOklab(const QColor &c)
{
    const double r = toLinear(c.redF()), g = toLinear(c.greenF()), b = toLinear(c.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

QColor fromOklab(const Lab &lab, double alpha)
{
    const double l = std::pow(lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    const double m = std::pow(lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    const double s = std::pow(lab.l - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    const auto channel = [](double v) { return std::clamp(toGamma(v), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s)),
                            float(channel(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s)),
                            float(channel(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)),
                            float(alpha));
}

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

} // namespace

Appearance::Appearance(QObject *parent) : QObject(parent) {}

std::optional<Appearance::TextScale> Appearance::textScaleFromRaw(int raw)
{
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<TextScale>(raw);
}

QString Appearance::label(TextScale scale)
{
    switch (scale) {
    case TextScale::Standard:
        return QStringLiteral("Standard");
    case TextScale::Large:
        return QStringLiteral("Large");
    case TextScale::Larger:
        return QStringLiteral("Larger");
    case TextScale::Largest:
        return QStringLiteral("Largest");
    case TextScale::Huge:
        return QStringLiteral("Extra large");
    }
    return {};
}

double Appearance::factor(TextScale scale)
{
    switch (scale) {
    case TextScale::Standard:
        return 1.0;
    case TextScale::Large:
        return 1.15;
    case TextScale::Larger:
        return 1.3;
    case TextScale::Largest:
        return 1.5;
    case TextScale::Huge:
        return 1.75;
    }
    return 1.0;
}

std::optional<Appearance::AppAppearance> Appearance::appearanceFromRaw(int raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<AppAppearance>(raw);
}

QString Appearance::label(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::System:
        return QStringLiteral("System");
    case AppAppearance::Light:
        return QStringLiteral("Light");
    case AppAppearance::Dark:
        return QStringLiteral("Dark");
    }
    return {};
}

const QList<AccentEntry> &Appearance::accentPalette()
{
    // A function-local static: built once, safely, on the first call from any thread.
    static const QList<AccentEntry> palette{
        {QStringLiteral("signal"), rgb(0.24, 0.86, 1.0)},
        {QStringLiteral("violet"), rgb(0.62, 0.48, 1.0)},
        {QStringLiteral("mint"), rgb(0.35, 0.93, 0.72)},
        {QStringLiteral("amber"), rgb(1.0, 0.72, 0.3)},
        {QStringLiteral("rose"), rgb(1.0, 0.45, 0.62)},
    };
    return palette;
}

QColor Appearance::accentColorNamed(const QString &name)
{
    const auto &palette = accentPalette();
    for (const AccentEntry &entry : palette) {
        if (entry.name == name)
            return entry.color;
    }
    return palette.first().color;
}

QColor Appearance::scoreColorOf(qint64 score)
{
    // The platform's system colours in their dark variants, since the windows are dark.
    if (score >= 85)
        return rgb(0.3, 0.82, 0.55);
    if (score >= 70)
        return QColor(99, 230, 226); // mint
    if (score < 50)
        return QColor(255, 69, 58); // red
    return QColor(255, 159, 10);    // orange
}

int Appearance::baseSize(TextStyle style)
{
    switch (style) {
    case TextStyle::LargeTitle:
        return 26;
    case TextStyle::Title:
        return 22;
    case TextStyle::Title2:
        return 17;
    case TextStyle::Title3:
        return 15;
    case TextStyle::Headline:
        return 13;
    case TextStyle::Subheadline:
        return 11;
    case TextStyle::Body:
        return 13;
    case TextStyle::Callout:
        return 12;
    case TextStyle::Footnote:
    case TextStyle::Caption:
    case TextStyle::Caption2:
        return 10;
    }
    return 13;
}

int Appearance::scaledSize(TextStyle style, double scale)
{
    // std::round rounds halves away from zero, as the size table expects (11.5 -> 12).
    return int(std::round(scale * double(baseSize(style))));
}

QFont::Weight Appearance::defaultWeight(TextStyle style)
{
    return style == TextStyle::Headline ? QFont::DemiBold : QFont::Normal;
}

QFont Appearance::scaledFont(TextStyle style, double scale, std::optional<QFont::Weight> weight,
                             Design design)
{
    QFont font = design == Design::Monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                              : QFont();
    if (design == Design::Serif)
        font.setStyleHint(QFont::Serif);
    font.setPixelSize(scaledSize(style, scale));
    font.setWeight(weight.value_or(defaultWeight(style)));
    return font;
}

QColor Appearance::perceptualMix(const QColor &a, const QColor &b, double fraction)
{
    const Lab x = toOklab(a.toRgb());
    const Lab y = toOklab(b.toRgb());
    const double f = std::clamp(fraction, 0.0, 1.0);
    const Lab mixed{x.l + (y.l - x.l) * f, x.a + (y.a - x.a) * f, x.b + (y.b - x.b) * f};
    return fromOklab(mixed, a.alphaF() + (b.alphaF() - a.alphaF()) * f);
}

double Appearance::windowAlphaFor(double translucency)
{
    if (std::isnan(translucency))
        return 1.0;
    return std::clamp(1.0 - translucency, 0.0, 1.0);
}

QString Appearance::iconFontFamily() const
{
    // Embedded at build time from the system's icon font package; loaded once per process.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/Korvane/fonts/materialdesignicons-webfont.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCWarning(lcAppearance) << "the icon font is missing from the resources";
            return QStringLiteral("Material Design Icons");
        }
        return families.first();
    }();
    return family;
}

QString Appearance::monospaceFamily() const
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QStringList Appearance::accentNames() const
{
    QStringList names;
    for (const AccentEntry &entry : accentPalette())
        names.append(entry.name);
    return names;
}

QStringList Appearance::textScaleLabels() const
{
    QStringList labels;
    for (int raw = 0; raw <= 4; ++raw)
        labels.append(label(static_cast<TextScale>(raw)));
    return labels;
}

QStringList Appearance::appearanceLabels() const
{
    QStringList labels;
    for (int raw = 0; raw <= 2; ++raw)
        labels.append(label(static_cast<AppAppearance>(raw)));
    return labels;
}

QColor Appearance::scoreColor(double score) const
{
    return scoreColorOf(qint64(std::floor(score)));
}

double Appearance::textScaleFactor(int raw) const
{
    const auto scale = textScaleFromRaw(raw);
    return scale ? factor(*scale) : 1.0;
}

QFont Appearance::font(TextStyle style, double scale, int weight, Design design) const
{
    std::optional<QFont::Weight> w;
    if (weight >= 0)
        w = static_cast<QFont::Weight>(weight);
    return scaledFont(style, scale, w, design);
}

QColor Appearance::shade(const QColor &c, double fraction) const
{
    return perceptualMix(c, QColor(0, 0, 0, c.alpha()), fraction);
}

QString Appearance::glyph(const QString &symbolName) const
{
    return SymbolMap::glyph(symbolName);
}

double Appearance::widestWord(const QString &text, const QFont &font) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &word : text.split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return std::ceil(widest) + 1;
}

QString Appearance::formatBytes(double bytes) const
{
    return ::formatBytes(qint64(bytes));
}

QString Appearance::counted(double count, const QString &noun, const QString &ending) const
{
    return ::counted(qint64(count), noun, ending);
}

QString Appearance::shownText(const QString &text) const
{
    return shownLabel(text);
}

QString Appearance::shownBody(const QString &text) const
{
    return ::shownBody(text);
}

QStringList Appearance::shownTexts(const QStringList &texts) const
{
    QStringList shown;
    shown.reserve(texts.size());
    for (const QString &text : texts)
        shown << shownLabel(text);
    return shown;
}

QString Appearance::shownLog(const QStringList &lines) const
{
    return shownLastLines(lines);
}

QString Appearance::richText(const QString &markup, const QStringList &parts) const
{
    return composedRichText(markup, parts);
}

QStringList Appearance::chartLabels(const QStringList &texts) const
{
    QStringList labels;
    labels.reserve(texts.size());
    for (const QString &text : texts)
        labels << shownLabel(text).toHtmlEscaped();
    return labels;
}

QString Appearance::composedRichText(const QString &markup, const QStringList &parts)
{
    // One pass, so a part that holds "%2" stays as written.
    QString out;
    out.reserve(markup.size());
    for (qsizetype i = 0; i < markup.size(); ++i) {
        const QChar c = markup.at(i);
        if (c == u'%' && i + 1 < markup.size() && markup.at(i + 1).isDigit()) {
            qsizetype end = i + 1;
            int number = 0;
            while (end < markup.size() && markup.at(end).isDigit() && number < 100)
                number = number * 10 + markup.at(end++).digitValue();
            if (number >= 1 && number <= parts.size()) {
                out += parts.at(number - 1).toHtmlEscaped();
                i = end - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}
