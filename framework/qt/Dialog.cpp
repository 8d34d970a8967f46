#include "framework/qt/Dialog.h"

#include <algorithm>

#include <qdrawutil.h>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QWindow>

#include "framework/qt/FrameExtents.h"
#include "framework/qt/Help.h"

using namespace Qt::Literals::StringLiterals;

namespace ziqiao {
namespace {

// The modal runs in progress, innermost last.
std::vector<CDialog*> g_running;

QString FromUtf8(const char* text) { return QString::fromUtf8(text != nullptr ? text : ""); }

// A group box as the old platform draws it: the frame's top line runs
// through the middle of the title, which interrupts it. (Qt's styles put
// the title above the frame, so the frame's top would cross the controls
// that a template places just under the title.)
class GroupFrame final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        // An etched groove from the palette: the styles' own group-box frame
        // insists on a title margin of its own.
        qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1,
                       0);
        if (title().isEmpty()) return;
        const QRect text(metrics.averageCharWidth(), 0, metrics.horizontalAdvance(title()),
                         metrics.height());
        painter.fillRect(text.adjusted(-2, 0, 2, 0), palette().window());
        style()->drawItemText(&painter, text, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(),
                              title(), QPalette::WindowText);
    }
};

QWidget* CreateButton(QWidget& parent, const ControlTemplate& c, QButtonGroup*& radios) {
    const QString text = FromUtf8(c.text);
    switch (c.style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: {
            auto* button = new QPushButton(text, &parent);
            // Like the old dialogs: a push button with the focus is the one
            // Enter presses, and the default button is again when it leaves.
            button->setAutoDefault(true);
            button->setDefault((c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            return button;
        }
        case BS_AUTORADIOBUTTON: {
            auto* radio = new QRadioButton(text, &parent);
            // Exclusive within its control group, which its button group
            // decides; automatic exclusivity is what makes it a radio
            // button, not a check box, to assistive technology.
            radio->setAutoExclusive(true);
            if (radios == nullptr) radios = new QButtonGroup(&parent);
            radios->addButton(radio);
            return radio;
        }
        case BS_GROUPBOX:
            return new GroupFrame(text, &parent);
        default:
            qFatal("dialog template: button style %x is not supported", c.style);
    }
}

QWidget* CreateStatic(QWidget& parent, const ControlTemplate& c) {
    auto* label = new QLabel(&parent);
    if ((c.style & SS_TYPEMASK) == SS_ICON) {
        label->setPixmap(LoadIconResource(c.iconId).pixmap(kStandardIconSize));
        return label;
    }
    if ((c.style & SS_TYPEMASK) != SS_LEFT)
        qFatal("dialog template: static style %x is not supported", c.style);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);  // SS_LEFT wraps
    label->setText(FromUtf8(c.text));
    return label;
}

QWidget* CreateEdit(QWidget& parent, const ControlTemplate& c) {
    auto* edit = new QLineEdit(FromUtf8(c.text), &parent);
    edit->setReadOnly((c.style & ES_READONLY) != 0);
    edit->setFrame((c.style & WS_BORDER) != 0);
    return edit;
}

bool CanTakeFocus(const QWidget* w) {
    return w->isVisibleTo(w->window()) && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

}  // namespace

std::vector<DialogControl> BuildDialogControls(QWidget& dialog, const DialogTemplate& tmpl,
                                               DialogBaseUnits base) {
    std::vector<DialogControl> controls;
    controls.reserve(tmpl.controls.size());
    int group = -1;
    QButtonGroup* radios = nullptr;
    for (const ControlTemplate& c : tmpl.controls) {
        if (controls.empty() || (c.style & WS_GROUP) != 0) {
            ++group;
            radios = nullptr;
        }
        QWidget* widget = nullptr;
        switch (c.controlClass) {
            case ControlClass::Button:
                widget = CreateButton(dialog, c, radios);
                break;
            case ControlClass::Edit:
                widget = CreateEdit(dialog, c);
                break;
            case ControlClass::Static:
                widget = CreateStatic(dialog, c);
                break;
        }
        widget->setObjectName(FromUtf8(c.objectName));

        QRect rect = MapDialogRect(c.x, c.y, c.cx, c.cy, base);
        // An icon static takes the size of its icon, whatever the template says.
        if (c.controlClass == ControlClass::Static && (c.style & SS_TYPEMASK) == SS_ICON)
            rect.setSize({kStandardIconSize, kStandardIconSize});
        widget->setGeometry(rect);

        // Creation order is template order, so the focus chain already
        // runs in tab order; controls without WS_TABSTOP take the focus by
        // click or by arrow key only.
        const bool focusable =
            qobject_cast<QGroupBox*>(widget) == nullptr && c.controlClass != ControlClass::Static;
        widget->setFocusPolicy(!focusable                    ? Qt::NoFocus
                               : (c.style & WS_TABSTOP) != 0 ? Qt::StrongFocus
                                                             : Qt::ClickFocus);
        controls.push_back({&c, widget, group});
    }
    for (const DialogControl& control : controls) {
        auto* frame = qobject_cast<QGroupBox*>(control.widget);
        if (frame == nullptr) continue;
        // Group boxes go to the bottom, to be drawn under what they frame.
        frame->lower();
        // A radio button inside a frame is its child, so that assistive
        // technology names the frame as the radio button's group; on the
        // screen it stays where it was. Anything else it frames stays a
        // sibling, and the frame is then never in the way of a click.
        bool framesOthers = false;
        for (const DialogControl& inner : controls) {
            if (inner.widget == frame || !frame->geometry().contains(inner.widget->geometry()))
                continue;
            if (qobject_cast<QRadioButton*>(inner.widget) == nullptr) {
                framesOthers = true;
                continue;
            }
            const QPoint at = inner.widget->pos() - frame->pos();
            inner.widget->setParent(frame);
            inner.widget->move(at);
        }
        if (framesOthers) frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return controls;
}

QIcon LoadIconResource(int id) {
    QIcon icon;
    const QDir dir(u":/ziqiao/icons/%1"_s.arg(id));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        icon.addFile(dir.filePath(name));
    return icon;
}

QWidget* ActiveOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return g_running.empty() ? nullptr : g_running.back();
}

}  // namespace ziqiao

using ziqiao::DialogControl;

void CMenu::AppendMenu(unsigned flags, unsigned id, const ByteString& text) {
    if ((flags & MF_SEPARATOR) != 0) {
        m_menu->addSeparator();
        return;
    }
    QAction* action =
        m_menu->addAction(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    action->setData(id);
}

void DDX_Text(CDataExchange& dx, int id, const ByteString& value) {
    auto* edit = qobject_cast<QLineEdit*>(static_cast<CDialog*>(dx.m_pDlgWnd)->GetDlgItem(id));
    if (edit == nullptr) return;
    edit->setText(
        QFile::decodeName(QByteArray(value.data(), static_cast<qsizetype>(value.size()))));
    edit->setCursorPosition(0);
}

void DDX_Radio(CDataExchange& dx, int firstId, int value) {
    const auto& controls = static_cast<CDialog*>(dx.m_pDlgWnd)->Controls();
    const auto first =
        std::find_if(controls.begin(), controls.end(),
                     [firstId](const DialogControl& c) { return c.tmpl->id == firstId; });
    if (first == controls.end()) return;
    int number = 0;
    for (auto it = first; it != controls.end() && it->group == first->group; ++it) {
        auto* radio = qobject_cast<QRadioButton*>(it->widget);
        if (radio == nullptr) continue;
        // An exclusive group refuses to clear its checked button.
        QButtonGroup* group = radio->group();
        if (group != nullptr) group->setExclusive(false);
        radio->setChecked(number == value);
        if (group != nullptr) group->setExclusive(true);
        ++number;
    }
}

CDialog::CDialog(const ziqiao::DialogTemplate& tmpl, QWidget* parent)
    : QDialog(parent), ziqiao::DialogBase(tmpl) {
    setObjectName(QString::fromUtf8(tmpl.objectName));
    setWindowTitle(QString::fromUtf8(tmpl.caption));

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if ((tmpl.style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    if ((tmpl.style & WS_SYSMENU) != 0)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((tmpl.style & WS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((tmpl.style & WS_MAXIMIZEBOX) != 0) flags |= Qt::WindowMaximizeButtonHint;
    if ((tmpl.style & WS_THICKFRAME) == 0) flags |= Qt::MSWindowsFixedSizeDialogHint;
    setWindowFlags(flags);

    setFont(ziqiao::DialogFont(QString::fromUtf8(tmpl.fontFace), tmpl.fontPointSize));
    m_baseUnits = ziqiao::BaseUnitsOf(font());
    // The template's size is the client area's.
    const QSize client =
        ziqiao::MapDialogRect(tmpl.x, tmpl.y, tmpl.cx, tmpl.cy, m_baseUnits).size();
    if ((tmpl.style & WS_THICKFRAME) == 0)
        setFixedSize(client);
    else
        resize(client);

    m_controls = ziqiao::BuildDialogControls(*this, tmpl, m_baseUnits);
    for (const DialogControl& control : m_controls) {
        control.widget->installEventFilter(this);
        auto* button = qobject_cast<QAbstractButton*>(control.widget);
        const int id = control.tmpl->id;
        if (button != nullptr && id != -1)
            connect(button, &QAbstractButton::clicked, this, [this, id] { SendCommand(id); });
    }
}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
    if (parentWidget() == nullptr) {
        // No owner given: the window that is running now owns this one.
        QWidget* owner = ziqiao::ActiveOwner();
        if (owner != nullptr && owner != this) setParent(owner, windowFlags());
    }
    // Each run is a new window, with the default system menu.
    if (m_systemMenu != nullptr) GetSystemMenu(true);
    ziqiao::DispatchCommand([this] {
        if (OnInitDialog()) {
            for (const DialogControl& control : m_controls) {
                if ((control.tmpl->style & WS_TABSTOP) != 0 &&
                    ziqiao::CanTakeFocus(control.widget)) {
                    control.widget->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
    });
    CentreWindow();

    ziqiao::g_running.push_back(this);
    struct Pop {
        ~Pop() { ziqiao::g_running.pop_back(); }
    } pop;
    return exec();
}

void CDialog::EndDialog(int result) { done(result); }

QWidget* CDialog::GetDlgItem(int id) const {
    for (const DialogControl& control : m_controls) {
        if (control.tmpl->id == id) return control.widget;
    }
    return nullptr;
}

void CDialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

void CDialog::SetAccessibleName(int id, const ByteString& name) {
    if (QWidget* control = GetDlgItem(id))
        control->setAccessibleName(
            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

void CDialog::OnSysCommand(unsigned nID, long /*lParam*/) {
    switch (nID & 0xFFF0) {
        case SC_CLOSE:
            close();  // the close event ends the dialog with IDCANCEL
            break;
        case SC_MOVE:
            if (QWindow* window = windowHandle()) window->startSystemMove();
            break;
        default:
            break;
    }
}

CMenu* CDialog::GetSystemMenu(bool revert) {
    if ((m_template.style & WS_SYSMENU) == 0) return nullptr;
    if (m_systemMenu == nullptr) {
        m_systemMenu = new QMenu(this);
        m_systemMenu->setObjectName(u"systemMenu"_s);
        m_systemMenuWrapper = std::make_unique<CMenu>(m_systemMenu);
        connect(m_systemMenu, &QMenu::triggered, this,
                [this](QAction* action) { SendSysCommand(action->data().toUInt()); });
        revert = true;
    }
    if (revert) {
        // What the old platform gives a fixed-size dialog without minimise
        // and maximise boxes.
        m_systemMenu->clear();
        m_systemMenuWrapper->AppendMenu(MF_STRING, SC_MOVE, "移动(&M)");
        m_systemMenuWrapper->AppendMenu(MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
    }
    return m_systemMenuWrapper.get();
}

void CDialog::ShowSystemMenu(const QPoint& globalPos) {
    CMenu* menu = GetSystemMenu(false);
    if (menu != nullptr && !menu->menu()->isVisible()) menu->menu()->popup(globalPos);
}

void CDialog::SetIcon(const QIcon& icon, bool bigIcon) {
    (bigIcon ? m_bigIcon : m_smallIcon) = icon;
    // One window icon carries both: the small image for the title bar and
    // the big one, in every size it has, for the task switcher, the panel
    // and a screen of many pixels.
    QIcon both;
    if (!m_smallIcon.isNull()) both.addPixmap(m_smallIcon.pixmap(16));
    for (const QSize& size : m_bigIcon.availableSizes()) {
        if (size.width() != 16 || m_smallIcon.isNull()) both.addPixmap(m_bigIcon.pixmap(size));
    }
    if (!m_bigIcon.isNull() && m_bigIcon.availableSizes().isEmpty())
        both.addPixmap(m_bigIcon.pixmap(32));
    setWindowIcon(both);
}

namespace {
// The local files a drag carries; none when anything else comes with them.
std::vector<ByteString> DroppedFiles(const QMimeData* data) {
    std::vector<ByteString> paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}
}  // namespace

void CDialog::DragAcceptFiles(bool accept) {
    setAcceptDrops(accept);
    // The edits would take a drop as text to paste: the window takes it.
    for (const DialogControl& control : m_controls)
        if (qobject_cast<QLineEdit*>(control.widget) != nullptr)
            control.widget->setAcceptDrops(!accept);
}

void CDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void CDialog::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void CDialog::dropEvent(QDropEvent* event) {
    const std::vector<ByteString> paths = DroppedFiles(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    ziqiao::DispatchCommand([this, &paths] { OnDropFiles(paths); });
}

void CDialog::reject() { SendCommand(IDCANCEL); }

void CDialog::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        SendCommand(ID_HELP);
        return;
    }
    // The keys that open a context menu. (The X11 platform sends a context
    // menu event for the Menu key as well; ShowSystemMenu opens it once.)
    if ((event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
        (event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    QDialog::keyPressEvent(event);  // Enter: the default button; Esc: reject()
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
    if (GetSystemMenu(false) == nullptr) {
        event->ignore();
        return;
    }
    ShowSystemMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                               : mapToGlobal(QPoint(0, 0)));
}

bool CDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Buttons leave the arrow keys to the dialog, which moves the focus
    // within the control group; an edit keeps them for its cursor.
    if (qobject_cast<QAbstractButton*>(widget) == nullptr ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QDialog::eventFilter(watched, event);
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            MoveFocusInGroup(widget, false);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Right:
            MoveFocusInGroup(widget, true);
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

bool CDialog::MoveFocusInGroup(QWidget* from, bool forward) {
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [from](const DialogControl& c) { return c.widget == from; });
    if (it == m_controls.end()) return false;
    const auto sameGroup = [group = it->group](const DialogControl& c) { return c.group == group; };
    const auto first = std::find_if(m_controls.begin(), it + 1, sameGroup);
    const auto last = std::find_if_not(it, m_controls.end(), sameGroup);
    const std::ptrdiff_t size = last - first;
    const std::ptrdiff_t start = it - first;
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        // The group wraps around: after its last control comes its first.
        const std::ptrdiff_t offset = forward ? step : size - step;
        const DialogControl& next = first[(start + offset) % size];
        if (!ziqiao::CanTakeFocus(next.widget)) continue;
        next.widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // An automatic radio button reached this way becomes the selected one.
        if (auto* radio = qobject_cast<QRadioButton*>(next.widget)) radio->click();
        return true;
    }
    return false;
}

void CDialog::CentreWindow() {
    QWidget* owner = parentWidget();
    const bool overOwner = owner != nullptr && owner->isVisible() && !owner->isMinimized();
    const QScreen* screen = overOwner ? owner->screen() : this->screen();
    const QRect workArea = screen != nullptr ? screen->availableGeometry() : QRect();
    // The whole window is centred, frame included. On X11 the frame is not
    // there before the window is mapped: the window manager is asked what
    // it will be, and failing that the owner's frame is the best guess.
    // The window manager counts in the screen's pixels, which a scaled
    // screen has more of than Qt's logical ones: the placing is done in the
    // screen's pixels, so that the frame's odd pixels are not rounded twice.
    winId();
    const qreal ratio = devicePixelRatioF();
    const auto toDevice = [ratio](const QMargins& m) {
        return QMargins(qRound(m.left() * ratio), qRound(m.top() * ratio),
                        qRound(m.right() * ratio), qRound(m.bottom() * ratio));
    };
    const auto rectToDevice = [ratio](const QRect& r) {
        return QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toRect();
    };
    QMargins frame =
        windowHandle() != nullptr ? toDevice(windowHandle()->frameMargins()) : QMargins();
    if (frame.isNull() && windowHandle() != nullptr)
        frame = ziqiao::RequestFrameExtents(*windowHandle());
    if (frame.isNull() && overOwner && owner->windowHandle() != nullptr)
        frame = toDevice(owner->windowHandle()->frameMargins());
    const QSize clientSize = (QSizeF(size()) * ratio).toSize();
    const QPoint frameTopLeft = ziqiao::CenteredTopLeft(
        clientSize.grownBy(frame), overOwner ? rectToDevice(owner->frameGeometry()) : QRect(),
        rectToDevice(workArea));
    // The client area is placed, inside the frame: where the frame is not
    // known yet, a frame position would be taken for the client's.
    const QPointF client = QPointF(frameTopLeft + QPoint(frame.left(), frame.top())) / ratio;
    setGeometry(QRect(client.toPoint(), size()));
}
