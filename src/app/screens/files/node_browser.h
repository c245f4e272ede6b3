#pragma once

#include "features/files/file_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace halvestra {

class AppLocalizations;
class PbxButton;
class PbxLazyList;
class ProviderContainer;

// Browsing the user's spaces inside a picker: the list of spaces, then a space's folders page by
// page. In move mode it lists folders only and ends with the folder open; in pick mode it opens
// "My files" by itself, lists files too, filters the loaded rows by name and ends with the files
// ticked across folders. Loads carry a generation: the late answer of a folder left meanwhile is
// dropped.
class NodeBrowser : public QWidget
{
    Q_OBJECT
public:
    struct Setting
    {
        QString title = {};
        bool pickMode = false;
        std::optional<QString> excludedId = std::nullopt;
        std::optional<QString> conversationName = std::nullopt;
    };
    // Called with the chosen value: the folder's space and parent (move mode), or the ticked
    // files; without a value when closed.
    using Done = std::function<void(std::optional<std::pair<QString, std::optional<QString>>>,
                                    QList<FileNode>)>;

    static constexpr int pagingDistance = 240;

    NodeBrowser(ProviderContainer &container, const AppLocalizations &l10n, Setting setting,
                Done done, QWidget *parent = nullptr);

    // What tests and the header read.
    QString headerText() const;
    bool showsBack() const;
    std::optional<FileSpace> openSpace() const { return m_space; }
    const QList<FileNode> &path() const { return m_path; }
    const QList<FileNode> &selected() const { return m_selected; }
    // The rows' nodes shown now, filter applied (none while the spaces are listed).
    QList<FileNode> shownNodes() const;
    QString query() const { return m_query; }
    bool loadingMore() const { return m_loadingMore; }
    std::optional<QString> cursor() const { return m_cursor; }
    PbxButton *mainButton() const { return m_main; }
    PbxLazyList *list() const { return m_list; }
    QString totalLine() const { return m_total; }
    QString moreError() const { return m_moreErrorText; }

    void openSpaceRow(const FileSpace &space);
    void tap(const FileNode &node);
    void up();
    void setQuery(const QString &text);
    void loadMore();
    void load();

private:
    void openMine();
    void rebuild();
    QWidget *header();
    QWidget *body();
    QWidget *bottom();
    static QCoro::Task<void> fetchPage(QPointer<NodeBrowser> self, int generation);
    static QCoro::Task<void> fetchMore(QPointer<NodeBrowser> self, int generation);

    ProviderContainer &m_container;
    const AppLocalizations &m_l10n;
    Setting m_setting;
    Done m_done;

    std::optional<FileSpace> m_space;
    QList<FileNode> m_path;
    // The first page shown: none until one arrives after a space was opened from the list.
    std::optional<QList<FileNode>> m_pageItems;
    std::exception_ptr m_pageError;
    QList<FileNode> m_more;
    std::optional<QString> m_cursor;
    bool m_loadingMore = false;
    QString m_moreErrorText;
    int m_generation = 0;
    QList<FileNode> m_selected;
    bool m_openedMine = false;
    QString m_query;

    QWidget *m_headerSlot;
    QWidget *m_searchSlot;
    QString m_searchKey;
    QWidget *m_bodySlot;
    QWidget *m_bottomSlot;
    PbxLazyList *m_list = nullptr;
    PbxButton *m_main = nullptr;
    QString m_total;
};

} // namespace halvestra
