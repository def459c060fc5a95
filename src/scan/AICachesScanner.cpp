#include "AICachesScanner.h"

#include "Files.h"
#include "HomeFolder.h"
#include "ScannerSupport.h"

#include <QFileInfo>

namespace {

using Risk = ScanItem::Risk;

constexpr qint64 kStaleSeconds = 90LL * 86400;
const QString kSeparator = QStringLiteral("  ·  ");

// The two model stores that keep their weights under Application Support.
const QStringList &modelStoreApps()
{
    static const QStringList apps = {QStringLiteral("Tessaly"), QStringLiteral("Orrindale")};
    return apps;
}

class RowCollector
{
public:
    RowCollector(bool staleOnly, QDateTime now) : m_staleOnly(staleOnly), m_now(std::move(now)) {}

    // One row for a location that exists and takes space; staleness and the last-used label
    // come from the location's own modification date.
    void add(const QString &title, const QString &path, const QString &group, Risk risk,
             const QString &note = QString())
    {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return;
        if (auto refused = refusedLocation(path, title, group)) {
            m_rows.append(std::move(*refused));
            return;
        }
        const qint64 size = diskUsageBytes(path);
        if (size < 1)
            return;
        const std::optional<QDateTime> date = modificationDate(path);
        const bool known = date && date->isValid();
        const bool stale = known && date->secsTo(m_now) > kStaleSeconds;
        if (m_staleOnly && !stale)
            return;
        QString subtitle = prettyPath(path);
        const QString label = lastUsedLabel(date);
        if (!label.isEmpty()) {
            subtitle += kSeparator + label;
            if (stale)
                subtitle += kSeparator + QStringLiteral("stale");
        }
        if (!note.isEmpty())
            subtitle += kSeparator + note;
        ScanItem item;
        item.id = path;
        item.title = title;
        item.subtitle = subtitle;
        item.path = path;
        item.bytes = size;
        item.group = group;
        item.action = ScanItem::Action::Trash;
        item.risk = risk;
        m_rows.append(std::move(item));
    }

    // One row per entry two levels down (publisher/model, folder/file), titled by title().
    template<typename Title> void addNested(const QString &root, const QString &group, Title title)
    {
        qsizetype leftOut = 0;
        QString refused;
        for (const QString &outer : shallowEntries(root, &leftOut, &refused)) {
            if (!QFileInfo(outer).isDir())
                continue;
            const QString outerName = QFileInfo(outer).fileName();
            for (const QString &inner : shallowEntries(outer, &leftOut))
                add(title(outerName, QFileInfo(inner).fileName()), inner, group, Risk::Caution);
        }
        ::addLeftOut(m_rows, group, leftOut);
        ::addRefused(m_rows, group, root, refused);
    }

    void addLeftOut(const QString &group, qsizetype count) { ::addLeftOut(m_rows, group, count); }
    void addRefused(const QString &group, const QString &folder, const QString &why)
    {
        ::addRefused(m_rows, group, folder, why);
    }

    [[nodiscard]] QList<ScanItem> rows() const { return m_rows; }

private:
    bool m_staleOnly;
    QDateTime m_now;
    QList<ScanItem> m_rows;
};

} // namespace

AICachesRoots AICachesRoots::current()
{
    const QString home = homeFolder();
    return {home,
            {QStringLiteral("/Volumes/Storage/ComfyUI"), home + QStringLiteral("/ComfyUI"),
             home + QStringLiteral("/Documents/ComfyUI")},
            QDateTime::currentDateTimeUtc()};
}

QString hubEntryTitle(const QString &entryName)
{
    QString title = entryName;
    title.remove(QStringLiteral("models--"));
    title.replace(QStringLiteral("datasets--"), QStringLiteral("dataset: "));
    title.replace(QStringLiteral("--"), QStringLiteral("/"));
    return title;
}

QList<ScanItem> scanAICaches(bool staleOnly, const AICachesRoots &roots)
{
    RowCollector rows(staleOnly, roots.now);
    const QString &home = roots.home;
    const auto at = [&home](const char *suffix) { return home + QString::fromUtf8(suffix); };

    const QString hubGroup = QStringLiteral("Hugging Face hub");
    qsizetype hubLeftOut = 0;
    QString hubRefused;
    for (const QString &entry :
         shallowEntries(at("/.cache/huggingface/hub"), &hubLeftOut, &hubRefused)) {
        const QString name = QFileInfo(entry).fileName();
        if (name.startsWith(u"models--") || name.startsWith(u"datasets--"))
            rows.add(hubEntryTitle(name), entry, hubGroup, Risk::Caution,
                     QStringLiteral("re-downloadable"));
    }
    rows.addLeftOut(hubGroup, hubLeftOut);
    rows.addRefused(hubGroup, at("/.cache/huggingface/hub"), hubRefused);
    rows.add(QStringLiteral("Hugging Face xet cache"), at("/.cache/huggingface/xet"), hubGroup,
             Risk::Safe);

    const QString studioGroup = QStringLiteral("LM Studio models");
    rows.addNested(at("/.lmstudio/models"), studioGroup,
                   [](const QString &publisher, const QString &model) {
                       return publisher + QLatin1Char('/') + model;
                   });
    rows.add(QStringLiteral("LM Studio extensions & runtimes"), at("/.lmstudio/extensions"),
             studioGroup, Risk::Caution, QStringLiteral("reinstalled by LM Studio"));
    rows.add(QStringLiteral("LM Studio hub cache"), at("/.lmstudio/hub"), studioGroup, Risk::Safe);

    rows.add(QStringLiteral("Ollama models"), at("/.ollama/models"), QStringLiteral("Ollama"),
             Risk::Caution, QStringLiteral("ollama rm <model> removes one"));

    for (const QString &app : modelStoreApps()) {
        const QString base = at("/Library/Application Support/") + app;
        const QString group = app + QStringLiteral(" model store");
        rows.addNested(base + QStringLiteral("/models"), group,
                       [&app](const QString &outer, const QString &inner) {
                           return app + QStringLiteral(" · ") + outer + QLatin1Char('/') + inner;
                       });
        rows.add(app + QStringLiteral(" Python runtime (.venv)"), base + QStringLiteral("/.venv"),
                 group, Risk::Caution, QStringLiteral("rebuilt by the app"));
        rows.add(app + QStringLiteral(" wheel cache"), base + QStringLiteral("/.uv-cache"), group,
                 Risk::Safe);
    }

    const QString comfyGroup = QStringLiteral("ComfyUI");
    for (const QString &root : roots.comfyRoots) {
        if (!QFileInfo::exists(root))
            continue;
        rows.addNested(root + QStringLiteral("/models"), comfyGroup,
                       [](const QString &folder, const QString &file) {
                           return QStringLiteral("ComfyUI ") + folder + QLatin1Char('/') + file;
                       });
        rows.add(QStringLiteral("ComfyUI temp"), root + QStringLiteral("/temp"), comfyGroup,
                 Risk::Safe);
        rows.add(QStringLiteral("ComfyUI output"), root + QStringLiteral("/output"), comfyGroup,
                 Risk::Caution, QStringLiteral("generated images"));
        rows.add(QStringLiteral("ComfyUI input uploads"), root + QStringLiteral("/input"),
                 comfyGroup, Risk::Caution);
    }

    const QString frameworks = QStringLiteral("Framework caches");
    const struct
    {
        const char *title;
        const char *suffix;
        Risk risk;
    } frameworkCaches[] = {
        {"PyTorch hub cache", "/.cache/torch", Risk::Safe},
        {"PyTorch cache (Library)", "/Library/Caches/torch", Risk::Safe},
        {"MLX cache", "/.cache/mlx", Risk::Safe},
        {"Whisper cache", "/.cache/whisper", Risk::Safe},
        {"CLIP cache", "/.cache/clip", Risk::Safe},
        {"Diffusers cache", "/.cache/diffusers", Risk::Safe},
        {"Keras cache", "/.keras", Risk::Safe},
        {"NLTK data", "/nltk_data", Risk::Safe},
        {"Sentence-Transformers cache", "/.cache/sentence_transformers", Risk::Safe},
        {"TensorFlow datasets", "/tensorflow_datasets", Risk::Caution},
    };
    for (const auto &cache : frameworkCaches)
        rows.add(QString::fromUtf8(cache.title), at(cache.suffix), frameworks, cache.risk);

    const QString assistants = QStringLiteral("AI assistants");
    const struct
    {
        const char *title;
        const char *suffix;
        Risk risk;
        const char *note;
    } assistantCaches[] = {
        {"Claude Desktop cache", "/Library/Caches/com.anthropic.claudefordesktop", Risk::Safe, ""},
        {"Claude Desktop updater", "/Library/Caches/com.anthropic.claudefordesktop.ShipIt",
         Risk::Safe, ""},
        {"Claude Code session transcripts", "/.claude/projects", Risk::Caution,
         "conversation history"},
        {"Cursor cache", "/Library/Application Support/Cursor/Cache", Risk::Safe, ""},
        {"Cursor code cache", "/Library/Application Support/Cursor/CachedData", Risk::Safe, ""},
        {"Codeium / Windsurf cache", "/.codeium", Risk::Caution, ""},
        {"Ollama app logs", "/.ollama/logs", Risk::Safe, ""},
    };
    for (const auto &cache : assistantCaches)
        rows.add(QString::fromUtf8(cache.title), at(cache.suffix), assistants, cache.risk,
                 QString::fromUtf8(cache.note));

    return rows.rows();
}
