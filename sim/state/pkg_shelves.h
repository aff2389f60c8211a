#pragma once
// Package shelves: the platform's base shelf and the tenant's public shelf, shared by every account,
// and one "mine" shelf per account; plus each customer's packages under review. Uploads land on their
// shelf and deletions take rows off it.

#include <QHash>
#include <QString>

#include <unordered_map>
#include <vector>

namespace kvsim {

struct ShelfPackage {
    QString name;
    QString key;  // empty: the row carries its key in "Id" instead
    QString id;
    QString profile;
    QString profileLabel;
    qint64 size = 0;
};

struct ReviewedPackage {
    QString name;
    QString md5;
    QString objectKey;
    int status = 0;  // 0 under review, 1 passed
    QString statusText;
};

class PkgShelves {
public:
    static bool knownShelf(const QString& shelf);  // "base", "public" or "mine"

    const std::vector<ShelfPackage>& shelf(const QString& shelf, const QString& account);
    const ShelfPackage& add(const QString& shelf, const QString& account, const QString& fileName,
                            const QString& profile, qint64 size);
    // The shelf ("mine", "public" or "base") holding the row of that key or id, the account's own
    // shelf first; empty when none does.
    QString shelfHolding(const QString& account, const QString& key);
    // Removes the row of that key or id from that shelf.
    void remove(const QString& shelf, const QString& account, const QString& key);

    const std::vector<ReviewedPackage>& reviews(const QString& account);
    const ReviewedPackage* reviewed(const QString& account, const QString& md5);

private:
    std::vector<ShelfPackage>& rows(const QString& shelf, const QString& account);

    std::vector<ShelfPackage> m_base;
    std::vector<ShelfPackage> m_public;
    std::unordered_map<QString, std::vector<ShelfPackage>> m_mine;
    std::unordered_map<QString, std::vector<ReviewedPackage>> m_reviews;
    bool m_seeded = false;
};

QString profileLabel(const QString& profile);  // "roothide_ipa" -> "隐根 IPA"

}  // namespace kvsim
