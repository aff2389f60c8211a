/*
 * Keeps package rows in memory, filling the shelves with samples on first access. Shelf calls go
 * through rows(), which picks the shared base or public list or the account's own one, so even a
 * lookup may create an account's shelf. Packages under review are kept apart, in a list per
 * account that reviews() fills the same way. Rows are matched by key, or by id where the key is
 * empty.
 */
#include "state/pkg_shelves.h"

#include <QCryptographicHash>

#include <algorithm>

namespace kvsim {

// The prefix gives the kind and the text after the first underscore the type: "rootful_ipa"
// becomes "有根 IPA", while "rootful_plug" becomes "有根插件" without a space. A profile with neither
// prefix gives an empty label.
QString profileLabel(const QString& profile)
{
    const QString kind = profile.startsWith(QLatin1String("roothide_")) ? QStringLiteral("隐根")
        : profile.startsWith(QLatin1String("rootful_"))                 ? QStringLiteral("有根")
                                                                        : QString();
    if (kind.isEmpty())
        return {};
    const QString type = profile.mid(profile.indexOf(u'_') + 1);
    return kind + (type == QLatin1String("plug") ? QStringLiteral("插件") : u' ' + type.toUpper());
}

bool PkgShelves::knownShelf(const QString& shelf)
{
    return shelf == QLatin1String("base") || shelf == QLatin1String("public") || shelf == QLatin1String("mine");
}

// A name other than "base" or "public" lands on the account's own shelf, so check it with
// knownShelf() first. The account matters only for that own shelf.
std::vector<ShelfPackage>& PkgShelves::rows(const QString& shelf, const QString& account)
{
    if (!m_seeded) {
        // One package of each kind the clients tell apart: a rootful iOS app, a roothide package keyed
        // by "Id" alone, a stale row without a usable key, and a plug-in.
        m_public = {
            {QStringLiteral("微信分身"),
             QStringLiteral("pkgs/public/wechat-clone.ipa"),
             {},
             QStringLiteral("rootful_ipa"),
             QStringLiteral("有根 IPA"),
             5242880},
            {QString(), QString(), QStringLiteral("pkgs/public/keyboard-tweak.deb"), QStringLiteral("roothide_deb"),
             QStringLiteral("隐根 DEB"), 81920},
            {QStringLiteral("旧条目"), QStringLiteral("legacy-entry"), {}, QStringLiteral("unknown"), QString(), 0}};
        m_base = {{QStringLiteral("基础插件"),
                   QStringLiteral("pkgs/base/core-helper.plug"),
                   {},
                   QStringLiteral("rootful_plug"),
                   QStringLiteral("有根插件"),
                   40960}};
        // Set once, so shared rows that were deleted do not come back on the next call.
        m_seeded = true;
    }
    if (shelf == QLatin1String("base"))
        return m_base;
    if (shelf == QLatin1String("public"))
        return m_public;
    auto [it, fresh] = m_mine.try_emplace(account);
    // Only a newly made entry gets the sample; an account that deleted all its rows keeps an empty
    // shelf.
    if (fresh)
        it->second = {
            {QStringLiteral("我的工具"), QStringLiteral("pkgs/mine/tool.ipa"), {}, QString(), QString(), 1048576}};
    return it->second;
}

const std::vector<ShelfPackage>& PkgShelves::shelf(const QString& shelf, const QString& account)
{
    return rows(shelf, account);
}

// The key holds shelf, account and file name, so two accounts can put the same file name on the
// public shelf without replacing each other's row. The returned reference is good until that shelf
// changes.
const ShelfPackage& PkgShelves::add(const QString& shelf, const QString& account, const QString& fileName,
                                    const QString& profile, qint64 size)
{
    std::vector<ShelfPackage>& list = rows(shelf, account);
    const QString key = QStringLiteral("pkgs/%1/%2/%3").arg(shelf, account, fileName);
    // Uploading the same name again replaces the old row and moves it to the end, so a key stays
    // unique on its shelf.
    std::erase_if(list, [&key](const ShelfPackage& p) { return p.key == key; });
    list.push_back({fileName, key, {}, profile, profileLabel(profile), size});
    return list.back();
}

namespace {

bool hasKey(const ShelfPackage& p, const QString& key)
{
    // The id counts only when the key is empty; a row with a key is not found by its id.
    return p.key == key || (p.key.isEmpty() && p.id == key);
}

}  // namespace

// For "pkgs/public/keyboard-tweak.deb" the own shelf has no match, and the public one matches
// through the id of its keyless row.
QString PkgShelves::shelfHolding(const QString& account, const QString& key)
{
    for (const QString& shelf : {QStringLiteral("mine"), QStringLiteral("public"), QStringLiteral("base")}) {
        const std::vector<ShelfPackage>& list = rows(shelf, account);
        if (std::any_of(list.begin(), list.end(), [&key](const ShelfPackage& p) { return hasKey(p, key); }))
            return shelf;
    }
    return {};
}

void PkgShelves::remove(const QString& shelf, const QString& account, const QString& key)
{
    std::erase_if(rows(shelf, account), [&key](const ShelfPackage& p) { return hasKey(p, key); });
}

const std::vector<ReviewedPackage>& PkgShelves::reviews(const QString& account)
{
    auto [it, fresh] = m_reviews.try_emplace(account);
    if (fresh) {
        // The digest is taken over the account and a fixed name, not over file contents, so it is
        // the same on every run yet differs between accounts.
        const auto md5 = [&account](const char* name) {
            return QString::fromLatin1(
                QCryptographicHash::hash((account + QLatin1String(name)).toUtf8(), QCryptographicHash::Md5).toHex());
        };
        it->second = {
            {QStringLiteral("审核通过的工具"), md5("reviewed-tool"),
             QStringLiteral("audit/") + account + QStringLiteral("/reviewed-tool.ipa"), 1, QStringLiteral("已通过")},
            {QStringLiteral("待审核的插件"), md5("pending-plugin"),
             QStringLiteral("audit/") + account + QStringLiteral("/pending-plugin.deb"), 0, QStringLiteral("审核中")}};
    }
    return it->second;
}

// Looks only in this account's list, so the digest of another account's package gives nullptr.
const ReviewedPackage* PkgShelves::reviewed(const QString& account, const QString& md5)
{
    for (const ReviewedPackage& p : reviews(account))
        if (p.md5 == md5)
            return &p;
    return nullptr;
}

}  // namespace kvsim
