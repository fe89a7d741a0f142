#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace lns {
class ObjectServer;
}

namespace shell {

// The feature list: one row per kind of tree node, plus rows that only carry the permission of a
// main-window function. The host may read it and replace it through LNSPlugInAPI::Features.

enum ePermission : qint32 {
    READ_AND_WRITE_PERMISSION = 0,
    READ_ONLY_PERMISSION = 1,
    NO_PERMISSION = 2,
};

enum TreePictures : qint32 {
    QUAD_ACTIVE = 1,
    QUAD_PASSIVE = 2,
    TRI_ACTIVE = 3,
    TRI_PASSIVE = 4,
    LINE_ACTIVE = 5,
    LINE_PASSIVE = 6,
};

// One row. Plain get and set of each field; the system never sets Berechtigung, only the host.
class CFeature
{
public:
    QString ProfileName() const { return m_ProfileName; }
    void SetProfileName(const QString &value) { m_ProfileName = value; }
    qint16 Anzahl() const { return m_Anzahl; }
    void SetAnzahl(qint16 value) { m_Anzahl = value; }
    qint16 Berechtigung() const { return m_Berechtigung; }
    void SetBerechtigung(qint16 value) { m_Berechtigung = value; }
    TreePictures SelectedPicture() const { return m_selectedPicture; }
    void SetSelectedPicture(TreePictures value) { m_selectedPicture = value; }
    // Kept as 32 bits, exposed as 16.
    qint16 Bild() const { return qint16(m_Bild); }
    void SetBild(qint16 value) { m_Bild = value; }
    QString FeatureText() const { return m_FeatureText; }
    void SetFeatureText(const QString &value) { m_FeatureText = value; }
    QString Key() const { return m_key; }
    void SetKey(const QString &value) { m_key = value; }
    QString relative() const { return m_relative; }
    void Setrelative(const QString &value) { m_relative = value; }

private:
    QString m_relative;
    QString m_key;
    QString m_FeatureText;
    qint32 m_Bild = 0;
    TreePictures m_selectedPicture = TreePictures(0);
    qint16 m_Berechtigung = READ_AND_WRITE_PERMISSION;
    qint16 m_Anzahl = 0;
    QString m_ProfileName;
};

using CFeaturePtr = std::shared_ptr<CFeature>;

// The list: rows in insertion order, positions from 1, an optional key per row.
// Item and Remove take a position (any number) or a key (a string); a position or key the list
// does not hold throws platform::VbError (9 and 5), as does Add with a key already taken (457),
// which leaves the list unchanged.
class CFeatures
{
public:
    CFeaturePtr Add(const QString &strKey, const QString &strName, qint32 oPict, qint32 oSelPict,
        qint16 Anzahl, const QString &strProfileName, const QString &relative,
        const QString &sKey = QString());
    CFeaturePtr Item(const QVariant &vntIndexKey) const;
    qint32 Count() const { return qint32(m_rows.size()); }
    void Remove(const QVariant &vntIndexKey);

    // Enumeration in insertion order.
    QList<CFeaturePtr>::const_iterator begin() const { return m_rows.cbegin(); }
    QList<CFeaturePtr>::const_iterator end() const { return m_rows.cend(); }

private:
    qsizetype IndexOf(const QVariant &vntIndexKey) const;

    QList<CFeaturePtr> m_rows;
    QList<QString> m_keys; // parallel to m_rows; "" for a row without a key
};

// The process-wide list; may be null until something sets it. Replaced by InitFeatures and by
// the host's Features put.
std::shared_ptr<CFeatures> &gFeatures();
// gFeatures(), created empty when it is unset.
std::shared_ptr<CFeatures> CurrentFeatures();

// InitFeatures also sets gLastSelectedKey (the destination list's) to "-1", so the next
// selection refills the list.

// Rebuilds the controller type records and then gFeatures() from scratch, dropping any list the
// host handed over (every permission is 0 again). Errors of the list or the texts pass on.
void InitFeatures();
// The same with the type records read through the given server (null: no type records).
void InitFeatures(lns::ObjectServer *server);

} // namespace shell
