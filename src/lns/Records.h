#pragma once

#include "lns/Context.h"
#include "lns/Object.h"

namespace lns {

// An extension record: a key, unique within its collection, and three texts. Every read asks the
// database, so a record written by another process shows at once.
class Extension : public Object
{
public:
    Extension(ContextPtr ctx, qint64 id, QString key, const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::Extension; }
    QString Name() const override { return m_key; }
    QString Key() const { return m_key; }
    QString Value1() const { return Get(1); }
    QString Value2() const { return Get(2); }
    QString Value3() const { return Get(3); }
    void SetValue1(const QString &value) { Set(1, value); }
    void SetValue2(const QString &value) { Set(2, value); }
    void SetValue3(const QString &value) { Set(3, value); }

private:
    QString Get(int n) const;
    void Set(int n, const QString &value);

    ContextPtr m_ctx;
    qint64 m_id;
    QString m_key;
};

// `Extensions` of the system, a device or a LonMark object, in the order the records were added.
class ExtensionCollection : public Collection<Extension>
{
public:
    ExtensionCollection(ContextPtr ctx, QString owner, const std::shared_ptr<Object> &parent);
    QList<Ptr> Items() const override;
    // Err::AlreadyExists when the key is taken, Err::InvalidName when it is empty.
    Ptr Add(const QString &key);
    void Remove(int position);
    void Remove(const QString &key);

private:
    ContextPtr m_ctx;
    QString m_owner;
};

// A component application: the record that makes a host offer a plug-in command.
class ComponentApp : public Object
{
public:
    ComponentApp(ContextPtr ctx, qint64 id, const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::ComponentApp; }
    QString Name() const override { return Text("name"); }
    QString ProgId() const { return Text("prog_id"); }
    // The LNS object class the command applies to (7 device, 28 LonMark object).
    qint32 ObjectClass() const { return Text("object_class").toInt(); }
    qint32 Command() const { return Text("command").toInt(); }
    void SetCommand(qint32 command) { Set("command", command); }
    QString DeviceType() const { return Text("device_type"); }
    void SetDeviceType(const QString &text) { Set("device_type", text); }
    QString Version() const { return Text("version"); }
    void SetVersion(const QString &text) { Set("version", text); }
    QString ManufacturerId() const { return Text("manufacturer_id"); }
    void SetManufacturerId(const QString &text) { Set("manufacturer_id", text); }
    bool IsDefault() const { return Text("is_default").toInt() != 0; }
    void SetIsDefault(bool isDefault) { Set("is_default", isDefault ? 1 : 0); }

private:
    QString Text(const char *column) const;
    void Set(const char *column, const QVariant &value);

    ContextPtr m_ctx;
    qint64 m_id;
};

// `componentApps` of the system, a device template or a LonMark object of a template.
class ComponentAppCollection : public Collection<ComponentApp>
{
public:
    ComponentAppCollection(ContextPtr ctx, QString owner, const std::shared_ptr<Object> &parent);
    QList<Ptr> Items() const override;
    // Err::AlreadyExists when the name is taken in this list.
    Ptr Add(const QString &name, const QString &progId, qint32 objectClass);
    void Remove(int position);
    void Remove(const QString &name);

private:
    ContextPtr m_ctx;
    QString m_owner;
};

// A LonMark object of a device template's interface.
class TemplateObject : public Object
{
public:
    TemplateObject(ContextPtr ctx, qint64 templateId, int index, int type, QString name,
        const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::LonMarkObject; }
    QString Name() const override { return m_name; }
    QString ProgrammaticName() const { return m_name; }
    qint32 Index() const { return m_index; }
    qint32 LonMarkType() const { return m_type; }
    std::shared_ptr<ComponentAppCollection> componentApps() const;

private:
    ContextPtr m_ctx;
    qint64 m_templateId;
    int m_index;
    int m_type;
    QString m_name;
};

// The main interface of a device template.
class TemplateInterface : public Object
{
public:
    TemplateInterface(ContextPtr ctx, qint64 templateId, const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::Interface; }
    std::shared_ptr<Collection<TemplateObject>> lonmarkObjects() const;

private:
    ContextPtr m_ctx;
    qint64 m_templateId;
};

class DeviceTemplate : public Object
{
public:
    DeviceTemplate(ContextPtr ctx, qint64 id, const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::DeviceTemplate; }
    QString Name() const override;
    // Err::AlreadyExists when another template of the system has that name.
    void SetName(const QString &name);
    // 16 upper-case hex digits; empty until a device interface file was imported.
    QString ProgramId() const;
    std::shared_ptr<ComponentAppCollection> componentApps() const;
    std::shared_ptr<TemplateInterface> Interface() const;
    // Takes the LonMark objects and the program ID from a device interface file. Fails, changing
    // nothing, when the file is malformed or the template already has another program ID.
    void Import(const QString &xifPath);

private:
    ContextPtr m_ctx;
    qint64 m_id;
};

// `deviceTemplates` of a system's template library.
class DeviceTemplateCollection : public Collection<DeviceTemplate>
{
public:
    DeviceTemplateCollection(
        ContextPtr ctx, qint64 systemId, const std::shared_ptr<Object> &parent);
    QList<Ptr> Items() const override;
    // The template with that program ID (any letter case); Err::NotFound when there is none.
    Ptr ItemByProgramId(const QString &programId) const;
    // A new template without interface. `options` is taken as callers pass it (1) and has no
    // effect here. Err::AlreadyExists when the name is taken.
    Ptr Add(const QString &name, qint32 options = 1);

private:
    ContextPtr m_ctx;
    qint64 m_systemId;
};

class TemplateLibrary : public Object
{
public:
    TemplateLibrary(ContextPtr ctx, qint64 systemId, const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::TemplateLibrary; }
    std::shared_ptr<DeviceTemplateCollection> deviceTemplates() const;

private:
    ContextPtr m_ctx;
    qint64 m_systemId;
};

class XifFile;

// Internal helpers shared by the graph.
namespace detail {
// Rejects empty names, control characters and the path separator "/" with Err::InvalidName.
void CheckObjectName(const QString &name, const QString &what);
// The system's template for the file's program ID; a new one named `baseName` (or
// "baseName (n)" when that is taken) when there is none. Call inside a transaction.
qint64 EnsureTemplate(NetworkDb &db, qint64 systemId, const XifFile &xif, const QString &baseName);
// Replaces a template's program ID and LonMark objects. Call inside a transaction.
void FillTemplate(NetworkDb &db, qint64 templateId, const XifFile &xif);
} // namespace detail

} // namespace lns
