#pragma once

#include "lns/LnsError.h"

#include <QList>
#include <QString>
#include <memory>

namespace lns {

// ClassIds of the objects and collections.
namespace ClassIds {
enum : qint32 {
    ObjectServer = 0,
    Network = 1,
    Networks = 2,
    System = 3,
    Systems = 4,
    Subsystem = 5,
    Subsystems = 6,
    AppDevice = 7,
    AppDevices = 8,
    Routers = 10,
    NetworkInterface = 14,
    NetworkInterfaces = 15,
    Interface = 19,
    TemplateLibrary = 21,
    NetworkVariable = 22,
    NetworkVariables = 23,
    ConfigProperty = 26,
    ConfigProperties = 27,
    LonMarkObject = 28,
    LonMarkObjects = 29,
    ComponentApp = 30,
    ComponentApps = 31,
    DeviceTemplate = 36,
    DeviceTemplates = 37,
    Extension = 50,
    Extensions = 51,
};
}

// Every object of the server's graph. The graph owns its objects; a caller keeps one alive by
// holding its shared pointer and releases it by dropping that pointer. An object whose network
// was closed stays valid as a C++ object, but its members throw Err::NotOpen.
class Object : public std::enable_shared_from_this<Object>
{
public:
    virtual ~Object() = default;
    virtual qint32 ClassId() const = 0;
    // Collections have no name: Err::NotSupported.
    virtual QString Name() const;
    // One step up: a LonMark object's parent is its collection, the collection's the interface,
    // the interface's the device, and so on up to the network. Err::NotFound at the top.
    std::shared_ptr<Object> Parent() const;

protected:
    Object() = default;
    // Objects that the graph does not keep (records read from the database on each request) hold
    // their parent, so that their Parent chain lasts as long as they do.
    explicit Object(const std::shared_ptr<Object> &parent, bool holdParent = false)
        : m_parent(parent)
        , m_heldParent(holdParent ? parent : nullptr)
    {
    }
    // For a const member that hands this object to a child as its parent.
    std::shared_ptr<Object> Self() const
    {
        return std::const_pointer_cast<Object>(shared_from_this());
    }

private:
    std::weak_ptr<Object> m_parent;
    std::shared_ptr<Object> m_heldParent;
};

// A 1-based collection: Item by position or by name (throwing Err::NotFound when absent),
// Count, and iteration over a snapshot taken when the loop starts.
template <class T> class Collection : public Object
{
public:
    using Ptr = std::shared_ptr<T>;

    qint32 ClassId() const override { return m_classId; }
    qint32 Count() const { return qint32(Items().size()); }

    Ptr Item(int position) const
    {
        const QList<Ptr> items = Items();
        if (position < 1 || position > items.size())
            throw LnsError(Err::NotFound,
                QStringLiteral("%1: no item at position %2 of %3")
                    .arg(m_what)
                    .arg(position)
                    .arg(items.size()));
        return items[position - 1];
    }

    Ptr Item(const QString &name) const
    {
        for (const Ptr &item : Items())
            if (item->Name() == name)
                return item;
        throw LnsError(Err::NotFound, QStringLiteral("%1: no item named \"%2\"").arg(m_what, name));
    }

    struct End
    {
    };
    class Iterator
    {
    public:
        explicit Iterator(std::shared_ptr<const QList<Ptr>> items)
            : m_items(std::move(items))
        {
        }
        const Ptr &operator*() const { return (*m_items)[m_index]; }
        Iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(End) const { return m_index < m_items->size(); }

    private:
        std::shared_ptr<const QList<Ptr>> m_items;
        qsizetype m_index = 0;
    };
    Iterator begin() const { return Iterator(std::make_shared<const QList<Ptr>>(Items())); }
    End end() const { return {}; }

    // The items in collection order.
    virtual QList<Ptr> Items() const = 0;

protected:
    Collection(qint32 classId, const QString &what, const std::shared_ptr<Object> &parent,
        bool holdParent = false)
        : Object(parent, holdParent)
        , m_classId(classId)
        , m_what(what)
    {
    }
    QString What() const { return m_what; }

private:
    qint32 m_classId;
    QString m_what;
};

// A collection whose items are fixed while the network is open (the device interface) or kept
// up to date by its own Add and Remove.
template <class T> class ListCollection : public Collection<T>
{
public:
    using Ptr = typename Collection<T>::Ptr;
    ListCollection(qint32 classId, const QString &what, const std::shared_ptr<Object> &parent,
        bool holdParent = false)
        : Collection<T>(classId, what, parent, holdParent)
    {
    }
    QList<Ptr> Items() const override { return m_items; }
    void Append(const Ptr &item) { m_items.append(item); }
    void RemoveItem(const Ptr &item) { m_items.removeAll(item); }

private:
    QList<Ptr> m_items;
};

} // namespace lns
