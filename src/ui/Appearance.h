#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct AccentEntry
{
    QString name;
    QColor color;
};

// The look's shared vocabulary: accent palettes, score colours, text scales and the scaled
// text styles, colour mixing, the icon glyphs. Pure functions; the live values (fontScale,
// accent, renderMode) are held by the Theme singleton that calls these.
class Appearance : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily CONSTANT)
    Q_PROPERTY(QStringList accentNames READ accentNames CONSTANT)
    Q_PROPERTY(QStringList textScaleLabels READ textScaleLabels CONSTANT)
    Q_PROPERTY(QStringList appearanceLabels READ appearanceLabels CONSTANT)

public:
    enum class TextScale { Standard = 0, Large = 1, Larger = 2, Largest = 3, Huge = 4 };
    Q_ENUM(TextScale)

    // Stored and offered by the settings only; the windows are always dark.
    enum class AppAppearance { System = 0, Light = 1, Dark = 2 };
    Q_ENUM(AppAppearance)

    enum class TextStyle {
        LargeTitle,
        Title,
        Title2,
        Title3,
        Headline,
        Subheadline,
        Body,
        Callout,
        Footnote,
        Caption,
        Caption2
    };
    Q_ENUM(TextStyle)

    enum class Design { Default, Rounded, Monospaced, Serif };
    Q_ENUM(Design)

    explicit Appearance(QObject *parent = nullptr);

    [[nodiscard]] static std::optional<TextScale> textScaleFromRaw(int raw);
    [[nodiscard]] static int toRaw(TextScale scale) { return static_cast<int>(scale); }
    [[nodiscard]] static QString label(TextScale scale);
    [[nodiscard]] static double factor(TextScale scale);
    [[nodiscard]] static std::optional<AppAppearance> appearanceFromRaw(int raw);
    [[nodiscard]] static int toRaw(AppAppearance appearance)
    {
        return static_cast<int>(appearance);
    }
    [[nodiscard]] static QString label(AppAppearance appearance);

    [[nodiscard]] static const QList<AccentEntry> &accentPalette();
    // The colour of the named palette entry; "signal" for any other name.
    [[nodiscard]] static QColor accentColorNamed(const QString &name);
    [[nodiscard]] static QColor scoreColorOf(qint64 score);

    [[nodiscard]] static int baseSize(TextStyle style);
    [[nodiscard]] static int scaledSize(TextStyle style, double scale);
    [[nodiscard]] static QFont::Weight defaultWeight(TextStyle style);
    [[nodiscard]] static QFont scaledFont(TextStyle style, double scale,
                                          std::optional<QFont::Weight> weight = std::nullopt,
                                          Design design = Design::Default);

    // a mixed towards b by fraction, in the OKLab space (alpha mixed linearly).
    [[nodiscard]] static QColor perceptualMix(const QColor &a, const QColor &b, double fraction);
    // The window's opacity for a translucency: 1 - t limited to 0...1; not a number gives 1.
    [[nodiscard]] static double windowAlphaFor(double translucency);

    [[nodiscard]] QString iconFontFamily() const;
    [[nodiscard]] QString monospaceFamily() const;
    [[nodiscard]] QStringList accentNames() const;
    [[nodiscard]] QStringList textScaleLabels() const;
    [[nodiscard]] QStringList appearanceLabels() const;

    Q_INVOKABLE QColor accentColor(const QString &name) const { return accentColorNamed(name); }
    Q_INVOKABLE QColor scoreColor(double score) const;
    // The factor for a stored "textScale" value: 1.0 for values that name no scale.
    Q_INVOKABLE double textScaleFactor(int raw) const;
    // weight < 0 leaves the style's own weight.
    Q_INVOKABLE QFont font(Appearance::TextStyle style, double scale, int weight = -1,
                           Appearance::Design design = Design::Default) const;
    Q_INVOKABLE int pointSize(Appearance::TextStyle style, double scale) const
    {
        return scaledSize(style, scale);
    }
    Q_INVOKABLE QColor mix(const QColor &a, const QColor &b, double fraction) const
    {
        return perceptualMix(a, b, fraction);
    }
    // c mixed with black by fraction: the darker end of the kit's tinted gradients.
    Q_INVOKABLE QColor shade(const QColor &c, double fraction) const;
    Q_INVOKABLE QString glyph(const QString &symbolName) const;
    // The advance of text's widest word in font, rounded up, and a pixel: the least room a
    // text that wraps needs to break none of its words (a title beside controls goes under
    // them when it has less).
    Q_INVOKABLE double widestWord(const QString &text, const QFont &font) const;
    // The one byte formatter of the app; 0 and below read as "0" where a pill asks for it.
    Q_INVOKABLE QString formatBytes(double bytes) const;
    // A count and its noun as the app writes them everywhere: "1 item", "2 items" (the
    // ending, "s" unless given, goes unless the count is one). See Counted.h.
    Q_INVOKABLE QString counted(double count, const QString &noun,
                                const QString &ending = QStringLiteral("s")) const;
    // Outside text (a name from a backup, a file name) as a label may be given it: a few
    // hundred characters at most (shownPart), since a text item lays out all it is given, and
    // its line breaks and direction characters marked (visibleText).
    Q_INVOKABLE QString shownText(const QString &text) const;
    // The same for a text item that wraps: a few thousand characters and a hundred lines at
    // most (shownBody), its line breaks kept, every other control character marked.
    Q_INVOKABLE QString shownBody(const QString &text) const;
    // Each of a list of outside texts as shownText gives it (the categories of a chart).
    Q_INVOKABLE QStringList shownTexts(const QStringList &texts) const;
    // A log's last few hundred lines, each cut and marked (shownLastLines): the end of a long
    // log, where its outcome is, rather than its beginning.
    Q_INVOKABLE QString shownLog(const QStringList &lines) const;
    // The app's one way to draw rich text (a text item with textFormat: Text.StyledText):
    // markup the app writes itself, its %1, %2, ... filled with parts escaped, so nothing from
    // outside is read as markup. Any other text item draws plain text.
    Q_INVOKABLE QString richText(const QString &markup, const QStringList &parts) const;
    // Outside texts as a chart's labels: each cut as shownText cuts it, then escaped, since
    // the charts lay their titles and labels out as HTML.
    Q_INVOKABLE QStringList chartLabels(const QStringList &texts) const;
    [[nodiscard]] static QString composedRichText(const QString &markup, const QStringList &parts);
};
