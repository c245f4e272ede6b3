#include "talvenet/transactions/transaction_bag.h"

#include "talvenet/transactions/transaction_base.h"

namespace talvenet {

namespace {

std::string keyOf(std::string_view className, std::string_view id)
{
    std::string key(className);
    key += ':';
    key += id;
    return key;
}

} // namespace

void TransactionBag::addTransaction(const std::shared_ptr<TransactionBase> &transaction)
{
    m_transactions.set(keyOf(transaction->className(), transaction->id), transaction);
}

void TransactionBag::removeTransaction(const TransactionBase *transaction)
{
    const std::string key = keyOf(transaction->className(), transaction->id);
    // Only the stored object itself leaves: a newer transaction under the same key stays.
    if (const auto *held = m_transactions.find(key); held && held->get() == transaction)
        m_transactions.remove(key);
}

std::shared_ptr<TransactionBase> TransactionBag::getTransaction(std::string_view className,
                                                                std::string_view id) const
{
    const auto *held = m_transactions.find(keyOf(className, id));
    return held ? *held : nullptr;
}

std::vector<std::shared_ptr<TransactionBase>>
TransactionBag::getAll(std::string_view className) const
{
    std::vector<std::shared_ptr<TransactionBase>> out;
    for (const auto &[key, transaction] : m_transactions)
        if (transaction->className() == className)
            out.push_back(transaction);
    return out;
}

std::vector<std::shared_ptr<TransactionBase>> TransactionBag::removeAll()
{
    std::vector<std::shared_ptr<TransactionBase>> out;
    for (const auto &[key, transaction] : m_transactions)
        out.push_back(transaction);
    m_transactions.clear();
    return out;
}

} // namespace talvenet
