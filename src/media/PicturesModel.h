#pragma once

#include "PictureSearch.h"
#include "PicturesModelPicture.h"
#include "RunningSearches.h"
#include "RunningWork.h"
#include "SystemWords.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The picture finder: every picture and video of at least minKB in the personal folders, on
// request also in app caches and app data and on mounted drives, largest first and grouped
// by the folder it was found under; ticked ones go to the Trash one at a time.
class PicturesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(int pictureCount READ pictureCount NOTIFY picturesChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY picturesChanged)
    // One entry per source, the largest total first: {source, count, bytes, cautionCount,
    // items (its first shownPerGroup pictures)}
    Q_PROPERTY(QVariantList groups READ groups NOTIFY picturesChanged)
    // The ids of the ticked pictures
    Q_PROPERTY(QStringList selected READ selectedList WRITE setSelectedList NOTIFY selectedChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedChanged)
    // Total bytes of the listed pictures that are ticked
    Q_PROPERTY(qint64 selectedBytes READ selectedBytes NOTIFY selectionTotalsChanged)
    // Ticked pictures that belong to another app's data or a photo library
    Q_PROPERTY(int selectedCautionCount READ selectedCautionCount NOTIFY selectionTotalsChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    // Why the last scan searched nowhere (its search tool could not be started); empty when
    // it searched.
    Q_PROPERTY(QString searchProblem READ searchProblem NOTIFY statusChanged)
    // "name: reason" for each picture the last move could not put in the Trash
    Q_PROPERTY(QStringList trashFailures READ trashFailures NOTIFY trashFailuresChanged)
    Q_PROPERTY(
        bool includeCaches READ includeCaches WRITE setIncludeCaches NOTIFY includeCachesChanged)
    Q_PROPERTY(bool includeExternal READ includeExternal WRITE setIncludeExternal NOTIFY
                   includeExternalChanged)
    Q_PROPERTY(int minKB READ minKB WRITE setMinKB NOTIFY minKBChanged)

public:
    using Root = PicturesModelRoot;
    using Picture = PicturesModelPicture;

    struct Group
    {
        QString source;
        QList<Picture> items;
    };

    // Files read per folder at most.
    static constexpr int fileCap = 8000;
    // Tiles a group shows at most (its largest).
    static constexpr int shownPerGroup = 400;

    explicit PicturesModel(QObject *parent = nullptr);
    // A scan still running is stopped: its file search ends at once.
    ~PicturesModel() override;

    // Finds every picture again; clears the ticks at its start.
    Q_INVOKABLE void scan();
    // Moves the ticked pictures to the Trash one after another.
    Q_INVOKABLE void trashSelected();
    // Ticks or unticks one picture, by its id.
    Q_INVOKABLE void setSelected(const QString &id, bool on);
    // Ticks or unticks every picture of a source; "Select all" never ticks a picture of
    // another app's data or a photo library (caution).
    Q_INVOKABLE void setSelectedForSource(const QString &source, bool on);
    [[nodiscard]] Q_INVOKABLE bool isSelected(const QString &id) const
    {
        return m_selected.contains(id);
    }
    // The mounted drives a scan with includeExternal would add, by their bare names.
    [[nodiscard]] Q_INVOKABLE QStringList externalDriveNames() const;

    // The folders a scan looks through (see PictureSearch::roots), in the user's home.
    [[nodiscard]] static QList<Root> roots(bool includeCaches);
    // The mounted external drives, as roots.
    [[nodiscard]] static QList<Root> externalRoots();
    // The pictures of at least minKB kibibytes under the roots, each path once (the first
    // root that reaches it names it), largest first; a name that is not text is found and kept
    // by its bytes like any other. A root that leads to the home folder or one holding it is
    // not searched (PictureSearch::rootRefusal), and why is added to *refused. When no
    // search could be run at all (its tool could not be started), notRun gets why. Blocks;
    // runs on any thread. Once control is stopped no further root is searched.
    [[nodiscard]] static QList<Picture>
    findPictures(const QList<Root> &roots, int minKB,
                 const std::shared_ptr<ProcessControl> &control = {},
                 QStringList *refused = nullptr, QString *notRun = nullptr);
    // Whether a path lies inside a photo library package.
    [[nodiscard]] static bool isInsideLibraryPackage(const QString &path);
    // Pictures grouped by source, each group largest first, the largest total first.
    [[nodiscard]] static QList<Group> groupsOf(const QList<Picture> &pictures);

    [[nodiscard]] const QList<Picture> &pictures() const { return m_pictures; }
    [[nodiscard]] int pictureCount() const { return int(m_pictures.size()); }
    [[nodiscard]] qint64 totalBytes() const { return m_totalBytes; }
    [[nodiscard]] QVariantList groups() const { return m_groupList; }
    [[nodiscard]] const QSet<QString> &selected() const { return m_selected; }
    [[nodiscard]] QStringList selectedList() const;
    void setSelectedList(const QStringList &paths);
    [[nodiscard]] int selectedCount() const { return int(m_selected.size()); }
    [[nodiscard]] qint64 selectedBytes() const;
    [[nodiscard]] int selectedCautionCount() const;
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    [[nodiscard]] QString searchProblem() const { return m_searchProblem; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QStringList trashFailures() const { return m_trashFailures; }
    [[nodiscard]] bool includeCaches() const { return m_includeCaches; }
    void setIncludeCaches(bool value);
    [[nodiscard]] bool includeExternal() const { return m_includeExternal; }
    void setIncludeExternal(bool value);
    [[nodiscard]] int minKB() const { return m_minKB; }
    void setMinKB(int value);

    // Lists pictures as a finished scan would (for sample screens and tests).
    void showPictures(const QList<Picture> &pictures);

signals:
    void picturesChanged();
    void selectedChanged();
    void selectionTotalsChanged();
    void isBusyChanged();
    void hasScannedChanged();
    void statusChanged();
    void trashFailuresChanged();
    void includeCachesChanged();
    void includeExternalChanged();
    void minKBChanged();

private:
    void setPictures(const QList<Picture> &pictures);
    void setSelectedSet(const QSet<QString> &paths);
    void setIsBusy(bool value);
    void setHasScanned(bool value);
    void setStatus(const QString &value);
    void setTrashFailures(const QStringList &value);
    void trashNext(const QList<Picture> &items, qsizetype index, qint64 freed, int failed);
    void dropTrashedFromList();

    QList<Picture> m_pictures;
    qint64 m_totalBytes = 0;
    QVariantList m_groupList;
    QSet<QString> m_selected;
    bool m_isBusy = false;
    // A move to the Trash under way, in the record of running work, and its stop.
    RunningWork::Registration m_trashWork;
    bool m_trashStop = false;
    bool m_hasScanned = false;
    QString m_searchProblem;
    QString m_status = onThisSystem(
        QStringLiteral("Find every picture on this Mac, including hidden and cached copies."),
        QStringLiteral("Find every picture on this computer, including hidden and cached copies."));
    QStringList m_trashFailures;
    // Ids moved to the Trash but still listed, until the list is next shown
    QSet<QString> m_trashedPending;
    QElapsedTimer m_sinceListShown;
    bool m_includeCaches = true;
    bool m_includeExternal = false;
    int m_minKB = 20;
    RunningSearches m_searches;
    quint64 m_scanNumber = 0; // the latest scan: an earlier one's late answer is dropped
};
