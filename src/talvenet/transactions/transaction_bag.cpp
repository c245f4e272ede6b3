/*
 * Holds transactions in one vector and searches it linearly. Adding and looking up compare kind
 * and id, while removal by pointer compares object identity. Both key parts are read from the held
 * object at each search, so changing an id while its transaction is held changes the key it is
 * found under.
 */
#include "talvenet/transactions/transaction_bag.h"

#include <algorithm>

namespace talvenet {

namespace {

// The predicate keeps only a view of the id, so the caller's string must outlive the search.
auto sameKey(TransactionKind kind, std::string_view id)
{
    return [kind, id](const std::shared_ptr<TransactionBase> &held) {
        return held->kind() == kind && held->id == id;
    };
}

} // namespace

void TransactionBag::addTransaction(const std::shared_ptr<TransactionBase> &transaction)
{
    // The pointer is dereferenced before anything is stored, so it must not be null, and no null
    // entry can get in.
    const auto found = std::find_if(m_transactions.begin(), m_transactions.end(),
                                    sameKey(transaction->kind(), transaction->id));
    if (found != m_transactions.end())
        *found = transaction;
    else
        m_transactions.push_back(transaction);
}

void TransactionBag::removeTransaction(const TransactionBase *transaction)
{
    std::erase_if(m_transactions,
                  [transaction](const auto &held) { return held.get() == transaction; });
}

std::shared_ptr<TransactionBase> TransactionBag::getTransaction(TransactionKind kind,
                                                                std::string_view id) const
{
    const auto found =
        std::find_if(m_transactions.begin(), m_transactions.end(), sameKey(kind, id));
    return found != m_transactions.end() ? *found : nullptr;
}

std::vector<std::shared_ptr<TransactionBase>> TransactionBag::getAll(TransactionKind kind) const
{
    std::vector<std::shared_ptr<TransactionBase>> out;
    for (const auto &transaction : m_transactions)
        if (transaction->kind() == kind)
            out.push_back(transaction);
    return out;
}

std::vector<std::shared_ptr<TransactionBase>> TransactionBag::removeAll()
{
    // The bag is already empty when the caller walks the returned list, so calls that change the
    // bag meanwhile do not disturb that walk.
    return std::exchange(m_transactions, {});
}

} // namespace talvenet
