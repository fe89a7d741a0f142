/*
 * Database-backed records for extensions, component applications and device templates, none of
 * which the object graph keeps: each collection's Items and each getter query the network database
 * on every call and build fresh objects that hold their parent through Self(). Writes go through
 * NetworkDb::Write with their existence checks inside the same call, and a missing row shows as
 * Err::NotFound. Records are grouped by an owner string or a system or template ID, and the detail
 * helpers validate names and create or refill templates from a loaded XIF file.
 */
#include "lns/Records.h"

#include "lns/XifFile.h"

namespace lns {

namespace detail {

// Throws InvalidName for a name that is empty or only whitespace, or that holds a character below
// 0x20, DEL or a slash; "  " and "a/b" are both refused.
void CheckObjectName(const QString &name, const QString &what)
{
    if (name.trimmed().isEmpty())
        throw LnsError(Err::InvalidName, QStringLiteral("The %1 name is empty").arg(what));
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/'))
            throw LnsError(Err::InvalidName,
                QStringLiteral("The %1 name \"%2\" holds a control character or \"/\"")
                    .arg(what, name));
}

// Sets the template's program ID from the XIF file and replaces all of its object rows, so objects
// from an earlier import do not linger.
void FillTemplate(NetworkDb &db, qint64 templateId, const XifFile &xif)
{
    db.Exec(QStringLiteral("UPDATE templates SET program_id=? WHERE id=?"),
        { xif.programId, templateId });
    // Deleting first means objects missing from the new file disappear instead of mixing with the
    // old ones.
    db.Exec(QStringLiteral("DELETE FROM template_objects WHERE template_id=?"), { templateId });
    for (const XifObject &o : xif.objects)
        db.Exec(QStringLiteral("INSERT INTO template_objects(template_id, idx, type, name) "
                               "VALUES(?, ?, ?, ?)"),
            { templateId, o.index, o.lonMarkType, o.programmaticName });
}

// Returns the first template of the system with the file's program ID; only when none exists does
// it create one under a free name and fill it.
qint64 EnsureTemplate(NetworkDb &db, qint64 systemId, const XifFile &xif, const QString &baseName)
{
    const QVariant found = db.Value(QStringLiteral("SELECT id FROM templates WHERE system_id=? AND "
                                                   "program_id=? ORDER BY id LIMIT 1"),
        { systemId, xif.programId });
    if (found.isValid())
        return found.toLongLong();
    QString name = baseName;
    // Tries baseName, then "baseName (1)", "baseName (2)" and so on; with "Foo" and "Foo (1)"
    // taken, the new template gets "Foo (2)".
    for (int n = 1; db.Value(QStringLiteral("SELECT 1 FROM templates WHERE system_id=? AND name=?"),
                          { systemId, name })
                        .isValid();
         ++n)
        name = QStringLiteral("%1 (%2)").arg(baseName).arg(n);
    const qint64 id = db.Exec(QStringLiteral("INSERT INTO templates(system_id, name) VALUES(?, ?)"),
                            { systemId, name })
                          .lastInsertId()
                          .toLongLong();
    FillTemplate(db, id, xif);
    return id;
}

} // namespace detail

// ---- Extension records ----

namespace {
// Entry n names the column value<n> for n from 1 to 3; the column name is spliced into the SQL
// text, not bound.
const char *const kValueColumns[] = { "", "value1", "value2", "value3" };
}

// The true flag makes the record hold its collection, so its Parent chain lasts as long as the
// record.
Extension::Extension(ContextPtr ctx, qint64 id, QString key, const std::shared_ptr<Object> &parent)
    : Object(parent, true)
    , m_ctx(std::move(ctx))
    , m_id(id)
    , m_key(std::move(key))
{
}

QString Extension::Get(int n) const
{
    const QVariant v = m_ctx->Db().Value(
        QStringLiteral("SELECT %1 FROM extensions WHERE id=?").arg(QLatin1String(kValueColumns[n])),
        { m_id });
    // An invalid result means the row no longer exists, as a record object can outlive its row.
    if (!v.isValid())
        throw LnsError(
            Err::NotFound, QStringLiteral("The extension record \"%1\" was removed").arg(m_key));
    return v.toString();
}

void Extension::Set(int n, const QString &value)
{
    NetworkDb &db = m_ctx->Db();
    db.Write([&] {
        // A null QString is stored as an empty string.
        const int changed = db.Exec(QStringLiteral("UPDATE extensions SET %1=? WHERE id=?")
                                        .arg(QLatin1String(kValueColumns[n])),
                                  { value.isNull() ? QString("") : value, m_id })
                                .numRowsAffected();
        // Any row count other than one means the row is gone; the exception leaves the Write call.
        if (changed != 1)
            throw LnsError(Err::NotFound,
                QStringLiteral("The extension record \"%1\" was removed").arg(m_key));
    });
}

ExtensionCollection::ExtensionCollection(
    ContextPtr ctx, QString owner, const std::shared_ptr<Object> &parent)
    : Collection(ClassIds::Extensions, QStringLiteral("Extensions"), parent, true)
    , m_ctx(std::move(ctx))
    , m_owner(std::move(owner))
{
}

// Each call builds new Extension objects, so two calls give distinct objects for the same row;
// rows come in insertion order by id.
QList<ExtensionCollection::Ptr> ExtensionCollection::Items() const
{
    QList<Ptr> items;
    for (const QVariantList &row :
        m_ctx->Db().Rows(QStringLiteral("SELECT id, key FROM extensions WHERE owner=? ORDER BY id"),
            { m_owner }))
        items << std::make_shared<Extension>(m_ctx, row[0].toLongLong(), row[1].toString(), Self());
    return items;
}

// Keys are unique per owner; the duplicate check and the insert share one Write call.
ExtensionCollection::Ptr ExtensionCollection::Add(const QString &key)
{
    if (key.isEmpty())
        throw LnsError(Err::InvalidName, QStringLiteral("An extension record needs a key"));
    NetworkDb &db = m_ctx->Db();
    qint64 id = 0;
    db.Write([&] {
        if (db.Value(QStringLiteral("SELECT 1 FROM extensions WHERE owner=? AND key=?"),
                  { m_owner, key })
                .isValid())
            throw LnsError(Err::AlreadyExists,
                QStringLiteral("An extension record \"%1\" exists already").arg(key));
        id = db.Exec(QStringLiteral("INSERT INTO extensions(owner, key) VALUES(?, ?)"),
                   { m_owner, key })
                 .lastInsertId()
                 .toLongLong();
    });
    // The new record holds this collection as its parent, like the ones Items makes.
    return std::make_shared<Extension>(m_ctx, id, key, Self());
}

void ExtensionCollection::Remove(int position)
{
    // The position is resolved through Item, 1-based and throwing NotFound when out of range, then
    // removal goes by key.
    Remove(Item(position)->Key());
}

void ExtensionCollection::Remove(const QString &key)
{
    NetworkDb &db = m_ctx->Db();
    db.Write([&] {
        // Exactly one deleted row counts as success; none means no record with that key for this
        // owner.
        if (db.Exec(QStringLiteral("DELETE FROM extensions WHERE owner=? AND key=?"),
                  { m_owner, key })
                .numRowsAffected()
            != 1)
            throw LnsError(
                Err::NotFound, QStringLiteral("Extensions: no item named \"%1\"").arg(key));
    });
}

// ---- Component applications ----

ComponentApp::ComponentApp(ContextPtr ctx, qint64 id, const std::shared_ptr<Object> &parent)
    : Object(parent, true)
    , m_ctx(std::move(ctx))
    , m_id(id)
{
}

// The column name is spliced into the SQL text; the row id is bound.
QString ComponentApp::Text(const char *column) const
{
    const QVariant v = m_ctx->Db().Value(
        QStringLiteral("SELECT %1 FROM component_apps WHERE id=?").arg(QLatin1String(column)),
        { m_id });
    // An invalid result means the row was removed after this object was made.
    if (!v.isValid())
        throw LnsError(Err::NotFound, QStringLiteral("The component application was removed"));
    return v.toString();
}

// Updates one column of this row inside a write; NotFound when no row matched.
void ComponentApp::Set(const char *column, const QVariant &value)
{
    NetworkDb &db = m_ctx->Db();
    db.Write([&] {
        if (db.Exec(QStringLiteral("UPDATE component_apps SET %1=? WHERE id=?")
                        .arg(QLatin1String(column)),
                  { value, m_id })
                .numRowsAffected()
            != 1)
            throw LnsError(Err::NotFound, QStringLiteral("The component application was removed"));
    });
}

// Items are grouped by the owner string, which the template and template-object accessors build.
ComponentAppCollection::ComponentAppCollection(
    ContextPtr ctx, QString owner, const std::shared_ptr<Object> &parent)
    : Collection(ClassIds::ComponentApps, QStringLiteral("Component applications"), parent, true)
    , m_ctx(std::move(ctx))
    , m_owner(std::move(owner))
{
}

// Rows are read afresh on each call in id order, each wrapped in a new ComponentApp holding this
// collection.
QList<ComponentAppCollection::Ptr> ComponentAppCollection::Items() const
{
    QList<Ptr> items;
    for (const QVariantList &row :
        m_ctx->Db().Rows(
            QStringLiteral("SELECT id FROM component_apps WHERE owner=? ORDER BY id"), { m_owner }))
        items << std::make_shared<ComponentApp>(m_ctx, row[0].toLongLong(), Self());
    return items;
}

// Names are validated, then checked unique per owner inside the same write as the insert.
ComponentAppCollection::Ptr ComponentAppCollection::Add(
    const QString &name, const QString &progId, qint32 objectClass)
{
    detail::CheckObjectName(name, QStringLiteral("component application"));
    NetworkDb &db = m_ctx->Db();
    qint64 id = 0;
    db.Write([&] {
        if (db.Value(QStringLiteral("SELECT 1 FROM component_apps WHERE owner=? AND name=?"),
                  { m_owner, name })
                .isValid())
            throw LnsError(Err::AlreadyExists,
                QStringLiteral("A component application \"%1\" exists already").arg(name));
        id = db.Exec(
                   QStringLiteral("INSERT INTO component_apps(owner, name, prog_id, object_class) "
                                  "VALUES(?, ?, ?, ?)"),
                   { m_owner, name, progId, objectClass })
                 .lastInsertId()
                 .toLongLong();
    });
    return std::make_shared<ComponentApp>(m_ctx, id, Self());
}

void ComponentAppCollection::Remove(int position)
{
    // The position is resolved through Item, then removal goes by the item's Name.
    Remove(Item(position)->Name());
}

void ComponentAppCollection::Remove(const QString &name)
{
    NetworkDb &db = m_ctx->Db();
    db.Write([&] {
        // Exactly one deleted row counts as success; otherwise NotFound names the missing item.
        if (db.Exec(QStringLiteral("DELETE FROM component_apps WHERE owner=? AND name=?"),
                  { m_owner, name })
                .numRowsAffected()
            != 1)
            throw LnsError(Err::NotFound,
                QStringLiteral("Component applications: no item named \"%1\"").arg(name));
    });
}

// ---- Device templates ----

TemplateObject::TemplateObject(ContextPtr ctx, qint64 templateId, int index, int type, QString name,
    const std::shared_ptr<Object> &parent)
    : Object(parent, true)
    , m_ctx(std::move(ctx))
    , m_templateId(templateId)
    , m_index(index)
    , m_type(type)
    , m_name(std::move(name))
{
}

// The owner key combines template ID and object index, so template 7, object 2 yields
// "template-object:7:2", separate from the template's own "template:7" list.
std::shared_ptr<ComponentAppCollection> TemplateObject::componentApps() const
{
    return std::make_shared<ComponentAppCollection>(
        m_ctx, QStringLiteral("template-object:%1:%2").arg(m_templateId).arg(m_index), Self());
}

// Holds only the template ID; its LonMark object list is read from the database when asked.
TemplateInterface::TemplateInterface(
    ContextPtr ctx, qint64 templateId, const std::shared_ptr<Object> &parent)
    : Object(parent, true)
    , m_ctx(std::move(ctx))
    , m_templateId(templateId)
{
}

namespace {
// Read afresh on each request, like the other records; the items hold the collection.
class TemplateObjectCollection : public Collection<TemplateObject>
{
public:
    // The true flag makes the collection hold its parent interface, which in turn holds its
    // template.
    TemplateObjectCollection(
        ContextPtr ctx, qint64 templateId, const std::shared_ptr<Object> &parent)
        : Collection(ClassIds::LonMarkObjects, QStringLiteral("LonMark objects"), parent, true)
        , m_ctx(std::move(ctx))
        , m_templateId(templateId)
    {
    }
    // Objects come in idx order, each new TemplateObject holding this collection.
    QList<Ptr> Items() const override
    {
        QList<Ptr> items;
        for (const QVariantList &row : m_ctx->Db().Rows(
                 QStringLiteral("SELECT idx, type, name FROM template_objects WHERE template_id=? "
                                "ORDER BY idx"),
                 { m_templateId }))
            items << std::make_shared<TemplateObject>(
                m_ctx, m_templateId, row[0].toInt(), row[1].toInt(), row[2].toString(), Self());
        return items;
    }

private:
    ContextPtr m_ctx;
    qint64 m_templateId;
};
} // namespace

// Each call returns a new collection reading the template's current object rows.
std::shared_ptr<Collection<TemplateObject>> TemplateInterface::lonmarkObjects() const
{
    return std::make_shared<TemplateObjectCollection>(m_ctx, m_templateId, Self());
}

DeviceTemplate::DeviceTemplate(ContextPtr ctx, qint64 id, const std::shared_ptr<Object> &parent)
    : Object(parent, true)
    , m_ctx(std::move(ctx))
    , m_id(id)
{
}

// The name is read on each call, so a rename through another object shows at once.
QString DeviceTemplate::Name() const
{
    const QVariant v
        = m_ctx->Db().Value(QStringLiteral("SELECT name FROM templates WHERE id=?"), { m_id });
    if (!v.isValid())
        throw LnsError(Err::NotFound, QStringLiteral("The device template was removed"));
    return v.toString();
}

// The name must be valid and unique among templates of the same system other than this one, so
// renaming to its own name passes.
void DeviceTemplate::SetName(const QString &name)
{
    detail::CheckObjectName(name, QStringLiteral("device template"));
    NetworkDb &db = m_ctx->Db();
    db.Write([&] {
        if (db.Value(QStringLiteral("SELECT 1 FROM templates WHERE name=? AND id<>? AND system_id="
                                    "(SELECT system_id FROM templates WHERE id=?)"),
                  { name, m_id, m_id })
                .isValid())
            throw LnsError(Err::AlreadyExists,
                QStringLiteral("A device template \"%1\" exists already").arg(name));
        db.Exec(QStringLiteral("UPDATE templates SET name=? WHERE id=?"), { name, m_id });
    });
}

// A missing row or unset program ID reads as an empty string here, not as NotFound.
QString DeviceTemplate::ProgramId() const
{
    return m_ctx->Db()
        .Value(QStringLiteral("SELECT program_id FROM templates WHERE id=?"), { m_id })
        .toString();
}

// Owner key "template:<id>" keeps the template's applications apart from those of its objects.
std::shared_ptr<ComponentAppCollection> DeviceTemplate::componentApps() const
{
    return std::make_shared<ComponentAppCollection>(
        m_ctx, QStringLiteral("template:%1").arg(m_id), Self());
}

// Each call makes a new interface object holding this template.
std::shared_ptr<TemplateInterface> DeviceTemplate::Interface() const
{
    return std::make_shared<TemplateInterface>(m_ctx, m_id, Self());
}

// The XIF file is loaded before the write starts, so a file that fails to load changes nothing.
void DeviceTemplate::Import(const QString &xifPath)
{
    const XifFile xif = XifFile::Load(xifPath);
    NetworkDb &db = m_ctx->Db();
    db.Write([&] {
        const QString current = ProgramId();
        // A template without a program ID accepts any file; one whose ID differs from the file's
        // is refused with InvalidValue naming both IDs.
        if (!current.isEmpty() && current != xif.programId)
            throw LnsError(Err::InvalidValue,
                QStringLiteral("%1 describes program ID %2, the template has %3")
                    .arg(xifPath, xif.programId, current));
        detail::FillTemplate(db, m_id, xif);
    });
}

DeviceTemplateCollection::DeviceTemplateCollection(
    ContextPtr ctx, qint64 systemId, const std::shared_ptr<Object> &parent)
    : Collection(ClassIds::DeviceTemplates, QStringLiteral("Device templates"), parent, true)
    , m_ctx(std::move(ctx))
    , m_systemId(systemId)
{
}

// Templates of this system come in id order, each as a new object holding this collection.
QList<DeviceTemplateCollection::Ptr> DeviceTemplateCollection::Items() const
{
    QList<Ptr> items;
    for (const QVariantList &row :
        m_ctx->Db().Rows(QStringLiteral("SELECT id FROM templates WHERE system_id=? ORDER BY id"),
            { m_systemId }))
        items << std::make_shared<DeviceTemplate>(m_ctx, row[0].toLongLong(), Self());
    return items;
}

DeviceTemplateCollection::Ptr DeviceTemplateCollection::ItemByProgramId(
    const QString &programId) const
{
    // The ID is upper-cased before the lookup, so a lower-case ID finds the stored one.
    const QVariant id = m_ctx->Db().Value(
        QStringLiteral(
            "SELECT id FROM templates WHERE system_id=? AND program_id=? ORDER BY id LIMIT 1"),
        { m_systemId, programId.toUpper() });
    // An empty program ID throws NotFound even if a template without an ID exists.
    if (!id.isValid() || programId.isEmpty())
        throw LnsError(Err::NotFound,
            QStringLiteral("Device templates: none for program ID %1").arg(programId));
    return std::make_shared<DeviceTemplate>(m_ctx, id.toLongLong(), Self());
}

// Creates a template with a name but no program ID; the options value is ignored.
DeviceTemplateCollection::Ptr DeviceTemplateCollection::Add(const QString &name, qint32 options)
{
    Q_UNUSED(options);
    detail::CheckObjectName(name, QStringLiteral("device template"));
    NetworkDb &db = m_ctx->Db();
    qint64 id = 0;
    db.Write([&] {
        // Names are unique per system; the check and insert share one Write call.
        if (db.Value(QStringLiteral("SELECT 1 FROM templates WHERE system_id=? AND name=?"),
                  { m_systemId, name })
                .isValid())
            throw LnsError(Err::AlreadyExists,
                QStringLiteral("A device template \"%1\" exists already").arg(name));
        id = db.Exec(QStringLiteral("INSERT INTO templates(system_id, name) VALUES(?, ?)"),
                   { m_systemId, name })
                 .lastInsertId()
                 .toLongLong();
    });
    return std::make_shared<DeviceTemplate>(m_ctx, id, Self());
}

TemplateLibrary::TemplateLibrary(
    ContextPtr ctx, qint64 systemId, const std::shared_ptr<Object> &parent)
    : Object(parent, true)
    , m_ctx(std::move(ctx))
    , m_systemId(systemId)
{
}

// Each call returns a new collection over the same system's templates.
std::shared_ptr<DeviceTemplateCollection> TemplateLibrary::deviceTemplates() const
{
    return std::make_shared<DeviceTemplateCollection>(m_ctx, m_systemId, Self());
}

} // namespace lns
