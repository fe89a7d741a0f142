#pragma once

#include "lns/Device.h"

#include <functional>

namespace lns {

class ObjectServer;
class Subsystem;
class SubsystemCollection;
class System;

// A subsystem's `AppDevices`.
class AppDeviceCollection : public Collection<AppDevice>
{
public:
    AppDeviceCollection(
        ContextPtr ctx, qint64 systemId, qint64 subsystemId, const std::shared_ptr<Object> &parent);
    QList<Ptr> Items() const override { return m_items; }
    // A new device named `name` (unique in the subsystem, no "/" or control characters) whose
    // interface, NV values and CP values come from a device interface file. The system's device
    // template for the file's program ID is used, or made from the file (named after the file).
    // Bad names and malformed files change nothing.
    Ptr Add(const QString &name, const QString &xifPath);
    void Remove(int position);
    void Remove(const QString &name);

    // Internal.
    void Load();

private:
    void Remove(const Ptr &device);

    ContextPtr m_ctx;
    qint64 m_systemId;
    qint64 m_subsystemId;
    QList<Ptr> m_items;
};

// `Subsystems` of the system or of a subsystem.
class SubsystemCollection : public Collection<Subsystem>
{
public:
    SubsystemCollection(ContextPtr ctx, qint64 systemId, qint64 parentId, QString path,
        const std::shared_ptr<Object> &parent);
    QList<Ptr> Items() const override { return m_items; }
    // Err::AlreadyExists when the name is taken here.
    Ptr Add(const QString &name);

    // Internal.
    void Load();

private:
    ContextPtr m_ctx;
    qint64 m_systemId;
    qint64 m_parentId; // 0 for the system's own subsystems
    QString m_path;
    QList<Ptr> m_items;
};

class Subsystem : public Object
{
public:
    Subsystem(ContextPtr ctx, qint64 systemId, qint64 id, QString name, QString path,
        const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::Subsystem; }
    QString Name() const override { return m_name; }
    // The system's name and the subsystem names down to this one, joined by ".".
    QString Path() const { return m_path; }
    std::shared_ptr<AppDeviceCollection> AppDevices() const;
    std::shared_ptr<SubsystemCollection> Subsystems() const;
    // Routers are not simulated: always empty.
    std::shared_ptr<Collection<AppDevice>> RouterDevices() const;

private:
    ContextPtr m_ctx;
    qint64 m_systemId;
    qint64 m_id;
    QString m_name;
    QString m_path;
    mutable std::shared_ptr<AppDeviceCollection> m_devices;
    mutable std::shared_ptr<SubsystemCollection> m_subsystems;
};

class System : public Object
{
public:
    System(ContextPtr ctx, qint64 id, QString name, const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::System; }
    QString Name() const override { return m_name; }
    // Opening only marks the system open: its members work as long as its network is open.
    void Open();
    void Close() { m_open = false; }
    bool IsOpen() const { return m_open; }

    std::shared_ptr<SubsystemCollection> Subsystems() const;
    std::shared_ptr<ExtensionCollection> Extensions() const;
    std::shared_ptr<lns::TemplateLibrary> TemplateLibrary() const;
    std::shared_ptr<ComponentAppCollection> componentApps() const;
    // Where device interface files are imported from: <LonWorks Path>/Import.
    QString ImportFolder() const;

    // Session settings a host passes on; kept and readable, with no further effect here.
    bool InternetSwitch() const { return m_internetSwitch; }
    void SetInternetSwitch(bool on) { m_internetSwitch = on; }
    qint32 InternetValue() const { return m_internetValue; }
    void SetInternetValue(qint32 value) { m_internetValue = value; }
    qint32 NumericSetting() const { return m_numericSetting; }
    void SetNumericSetting(qint32 value) { m_numericSetting = value; }

    // Internal.
    qint64 Id() const { return m_id; }

private:
    friend class Transaction;

    ContextPtr m_ctx;
    qint64 m_id;
    QString m_name;
    bool m_open = false;
    bool m_internetSwitch = false;
    qint32 m_internetValue = 0;
    qint32 m_numericSetting = 0;
    mutable std::shared_ptr<SubsystemCollection> m_subsystems;
};

// Makes the changes made through one open network between construction and Commit() one
// transaction: leaving the scope without Commit(), or closing the network meanwhile, undoes all
// of them. A change inside the scope that fails undoes only itself.
class Transaction
{
public:
    // Err::NotOpen when the system's network is closed.
    explicit Transaction(const System &system);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    // Err::NotOpen when the network was closed before; then nothing was kept.
    void Commit();

private:
    ContextPtr m_ctx;
    NetworkDb *m_db;
    bool m_done = false;
};

class Network : public Object
{
public:
    Network(
        ObjectServer *server, QString name, QString path, const std::shared_ptr<Object> &parent);
    qint32 ClassId() const override { return ClassIds::Network; }
    QString Name() const override { return m_name; }
    // Opens the network's database; fails when the server is closed or the file is not a network
    // database. Opening an open network does nothing.
    void Open();
    // Closes the database; every object of the network reports Err::NotOpen from then on.
    void Close();
    bool IsOpen() const { return m_ctx != nullptr; }
    // The network's systems (one); Err::NotOpen while closed.
    std::shared_ptr<Collection<System>> Systems() const;

private:
    QPointer<ObjectServer> m_server;
    QString m_name;
    QString m_path;
    ContextPtr m_ctx;
    std::shared_ptr<Collection<System>> m_systems;
};

// The server's `Networks`: the databases in <LonWorks Path>/Db, by name.
class NetworkCollection : public Collection<Network>
{
public:
    explicit NetworkCollection(ObjectServer *server);
    // Also removes what creators that were killed left of their networks.
    QList<Ptr> Items() const override;
    using Collection::Item;
    // Network names are unique without regard to case, and found so.
    Ptr Item(const QString &name) const;
    // Creates a closed network with one system named "System". The name becomes a file name:
    // Err::InvalidName for an empty name, control characters, "/" or "\", "..", a leading dot or
    // blanks around it; Err::AlreadyExists when a network of that name (in any letter case)
    // exists.
    Ptr Add(const QString &name);
    // As Add, whole or not at all: `fill` builds the open network under a file name of its own,
    // which becomes the network's only once `fill` has returned. A failure, or the end of the
    // process, meanwhile leaves no network behind. Of two processes creating names that differ
    // only in letter case, one gets Err::AlreadyExists.
    Ptr AddWhole(const QString &name, const std::function<void(Network &)> &fill);

    static void CheckName(const QString &name);

private:
    void CheckNew(const QString &name) const;

    ObjectServer &Server() const;

    QPointer<ObjectServer> m_server;
};

} // namespace lns
