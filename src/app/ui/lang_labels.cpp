/*
 * Keeps, on each captioned object, a dynamic property per role holding section, key and English
 * default, and sets the text from the current language. SetLangCaption and Adopt store the
 * property and relabel at once. RelabelAll and RelabelAllWindows later read every stored property
 * back, so a language change only needs to walk the objects. Apply maps a role onto the setter of
 * the object's type.
 */
#include "app/ui/lang_labels.h"

#include "app/language.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVariant>

namespace {
// The order must match TLangRole: the enum value is used directly as the index, and the index is
// cast back to the role.
const char* const kRoles[] = {"_langText", "_langToolTip", "_langTitle"};

void Apply(QObject* o, TLangRole role, const QString& text) {
    // Tool tips go to actions or any widget; objects of other types are left unchanged.
    if (role == TLangRole::ToolTip) {
        if (auto* a = qobject_cast<QAction*>(o))
            a->setToolTip(text);
        else if (auto* w = qobject_cast<QWidget*>(o))
            w->setToolTip(text);
        return;
    }
    if (role == TLangRole::Title) {
        if (auto* w = qobject_cast<QWidget*>(o))
            w->setWindowTitle(text);
        return;
    }
    // The first matching type wins, so an object that is both a label and something else takes the
    // label setter. Any other type gets no text.
    if (auto* a = qobject_cast<QAction*>(o))
        a->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(o))
        e->setPlaceholderText(text);
    else if (auto* m = qobject_cast<QMenu*>(o))
        m->setTitle(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
        g->setTitle(text);
}

void Relabel(QObject* o) {
    for (int r = 0; r < 3; ++r) {
        const QVariant v = o->property(kRoles[r]);
        if (!v.isValid())
            continue;
        const QStringList parts = v.toStringList(); // section, key, English
        // A property without exactly three strings is skipped instead of read out of range.
        if (parts.size() == 3)
            Apply(o, TLangRole(r), LangText(parts[0], parts[1], parts[2]));
    }
}
} // namespace

void SetLangCaption(QObject* target, const QString& section, const QString& key,
                    const QString& english, TLangRole role) {
    if (!target)
        return;
    // Setting the property again replaces the earlier source, so the last call decides the
    // caption.
    target->setProperty(kRoles[int(role)], QStringList{section, key, english});
    Relabel(target);
}

void RelabelAllWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        RelabelAll(w);
}

void RelabelAll(QObject* root) {
    if (!root)
        return;
    Relabel(root);
    for (QObject* o : root->findChildren<QObject*>())
        Relabel(o);
}

namespace {
void Adopt(QObject* o, const QByteArray& section, TLangRole role, const QString& english) {
    // Blank captions and captions that already have a source are skipped. An explicit Lang() call
    // is therefore never overridden, and adopting twice keeps the first key.
    if (english.trimmed().isEmpty() || o->property(kRoles[int(role)]).isValid())
        return;
    // Tool tip keys get a suffix so they don't collide with the text key: "Add Url" gives
    // "AddUrlHint".
    const QString key = CaptionKey(english) + (role == TLangRole::ToolTip ? "Hint" : "");
    if (key.isEmpty())
        return;
    o->setProperty(kRoles[int(role)], QStringList{QString::fromLatin1(section), key, english});
    Relabel(o);
}
} // namespace

void AdoptCaptions(QObject* root, const char* section) {
    if (!root)
        return;
    QList<QObject*> all = root->findChildren<QObject*>();
    // The root itself is adopted too, before its children.
    all.prepend(root);
    const QByteArray s(section);
    for (QObject* o : all) {
        if (auto* a = qobject_cast<QAction*>(o)) {
            // Separators have no caption. Submenu actions are skipped because their menu's title
            // is adopted in the QMenu branch.
            if (!a->isSeparator() && !a->menu())
                Adopt(o, s, TLangRole::Text, a->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
            Adopt(o, s, TLangRole::Text, b->text());
            Adopt(o, s, TLangRole::ToolTip, b->toolTip());
        } else if (auto* m = qobject_cast<QMenu*>(o)) {
            Adopt(o, s, TLangRole::Text, m->title());
        } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
            Adopt(o, s, TLangRole::Text, g->title());
        }
    }
}
