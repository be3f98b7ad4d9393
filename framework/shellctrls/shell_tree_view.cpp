// The folder tree on QTreeView and QFileSystemModel.

#include "framework/shellctrls.h"
#include "framework/forms.h"
#include "forms/guarded_call.h"
#include "framework/sysutils.h"
#include "platform/qt.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeView>

namespace fw {

// No view exists until CreateWnd; until then the setters below only store their values.
TShellTreeView::TShellTreeView(TComponent* owner) : TWinControl(owner)
{
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 121, 97);
}

TShellTreeView::~TShellTreeView()
{
    // The view belongs to the window and goes with it; it must not call back here.
    if (TreeView() != nullptr && TreeView()->selectionModel() != nullptr)
        QObject::disconnect(TreeView()->selectionModel(), nullptr, nullptr, nullptr);
}

void TShellTreeView::CreateWnd()
{
    TWinControl::CreateWnd();
    // Without a QApplication, or without a widget behind the handle, the control stays viewless,
    // and Path and SetPath then work on m_path alone.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
        platform::WidgetOf(Handle()) == nullptr)
        return;
    auto* view = new QTreeView;
    // The model is the view's child, so deleting the view, as below when hosting fails, frees the
    // model as well.
    auto* model = new QFileSystemModel(view);
    model->setRootPath(QStringLiteral("/"));
    view->setModel(model);
    // Only the name column is shown.
    for (int column = 1; column < model->columnCount(); ++column)
        view->hideColumn(column);
    view->header()->hide();
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    // When hosting fails the view is still ours to delete.
    if (!platform::HostWidget(Handle(), view)) {
        delete view;
        return;
    }
    // The pointers are set only once hosting succeeds, so apply_settings and the setters do
    // nothing until then.
    m_view = view;
    m_view_widget = view;
    m_model = model;
    // The view is the connection's context, so the connection ends when the view goes;
    // guarded_call runs the handler with this control.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                     [this](const QModelIndex& current, const QModelIndex&) noexcept {
                         forms::guarded_call(this, [&] { current_changed(current); });
                     });
    // Settings stored while the control had no view take effect now.
    apply_settings();
    view->expand(model->index(QStringLiteral("/")));
    // The connection made above is already live, so restoring the path set before the window
    // existed also reaches current_changed and OnChange.
    if (!m_path.isEmpty()) {
        const QModelIndex index = model->index(m_path);
        if (index.isValid())
            view->setCurrentIndex(index);
    }
}

void TShellTreeView::DestroyWnd()
{
    // m_path is left as current_changed last set it, so Path() still answers once the pointers are
    // cleared.
    if (TreeView() != nullptr && TreeView()->selectionModel() != nullptr)
        QObject::disconnect(TreeView()->selectionModel(), nullptr, nullptr, nullptr);
    m_view = nullptr;
    m_view_widget = nullptr;
    m_model = nullptr;
    TWinControl::DestroyWnd();
}

void TShellTreeView::apply_settings()
{
    if (m_view == nullptr)
        return;
    // Drives lists the roots; files and hidden entries come in only through the object types.
    QDir::Filters filter = QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot;
    if (m_object_types.Contains(otNonFolders))
        filter |= QDir::Files;
    if (m_object_types.Contains(otHidden))
        filter |= QDir::Hidden;
    Model()->setFilter(filter);
    // Watching is turned off when auto refresh is off.
    Model()->setOption(QFileSystemModel::DontWatchForChanges, !m_auto_refresh);
    TreeView()->setRootIsDecorated(m_show_root);
    TreeView()->setIndentation(m_indent);
    TreeView()->setFrameShape(m_border_style == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TShellTreeView::SetObjectTypes(TShellObjectTypes types)
{
    m_object_types = types;
    apply_settings();
}

void TShellTreeView::SetAutoRefresh(bool value)
{
    m_auto_refresh = value;
    apply_settings();
}

void TShellTreeView::SetBorderStyle(TBorderStyle style)
{
    m_border_style = style;
    apply_settings();
}

void TShellTreeView::SetShowRoot(bool value)
{
    m_show_root = value;
    apply_settings();
}

void TShellTreeView::SetIndent(int indent)
{
    m_indent = indent;
    apply_settings();
}

QString TShellTreeView::Path() const
{
    // While a view exists its current item decides the path; otherwise the stored path is used.
    if (m_view != nullptr && TreeView()->currentIndex().isValid())
        return Model()->filePath(TreeView()->currentIndex());
    return m_path;
}

void TShellTreeView::SetPath(const QString& path)
{
    // The path is normalised first; a path that is not an existing folder is ignored without
    // notice.
    QString folder = QDir::cleanPath(path);
    if (!QFileInfo(folder).isDir())
        return;
    // Without a view, OnChange fires here and only when the path really changes; with a view it
    // comes through current_changed once the current index moves.
    if (m_view == nullptr) {
        if (folder == m_path)
            return;
        m_path = folder;
        m_node.m_path = folder;
        m_node.m_text = QFileInfo(folder).fileName();
        if (OnChange)
            OnChange(this, &m_node);
        return;
    }
    // The model builds the items along the path now, so the index is there at once.
    const QModelIndex index = Model()->index(folder);
    if (!index.isValid())
        return;
    TreeView()->setCurrentIndex(index);
    TreeView()->scrollTo(index);
}

void TShellTreeView::DropGoneFolder(const QString& path)
{
    QString gone = QDir::cleanPath(path);
    if (gone.isEmpty() || QFileInfo::exists(gone))
        return;
    // The walk goes up while the parent is missing, so gone ends as the highest missing folder:
    // with /a/b/c gone and /a present, gone becomes "/a/b"; at a root the parent equals gone and
    // the loop stops.
    for (QString parent = QFileInfo(gone).path(); parent != gone && !QFileInfo::exists(parent);
         parent = QFileInfo(gone).path())
        gone = parent;
    if (m_view == nullptr)
        return;
    // The model knows the folders it listed, gone or not; one it never listed is none
    // of its rows. The row is hidden: the model gives no way to drop it.
    const QModelIndex index = Model()->index(gone);
    // The row is hidden under its own parent, since rows are numbered per parent.
    if (index.isValid())
        TreeView()->setRowHidden(index.row(), index.parent(), true);
}

void TShellTreeView::current_changed(const QModelIndex& current)
{
    // m_model is null once DestroyWnd has run, so a late signal changes nothing.
    if (!current.isValid() || m_model == nullptr)
        return;
    m_path = Model()->filePath(current);
    m_node.m_path = m_path;
    m_node.m_text = Model()->fileName(current);
    if (OnChange)
        OnChange(this, &m_node);
}

}
