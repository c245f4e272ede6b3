#pragma once

#include "talvenet/transactions/transaction_base.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet {

// The user agent's store of live transactions, keyed by kind and Via branch, so one branch is
// present at most once per transaction kind. Kept in insertion order.
class TransactionBag
{
public:
    // Replaces an entry with the same key in place.
    void addTransaction(const std::shared_ptr<TransactionBase> &transaction);
    // Removes only that very object: a newer transaction under the same key stays.
    void removeTransaction(const TransactionBase *transaction);
    std::shared_ptr<TransactionBase> getTransaction(TransactionKind kind,
                                                    std::string_view id) const;
    // The transaction of class T (which names its kind as T::kKind) under that branch.
    template<typename T>
    std::shared_ptr<T> getTransaction(std::string_view id) const
    {
        return std::static_pointer_cast<T>(getTransaction(T::kKind, id));
    }
    // The transactions of exactly that kind, in insertion order.
    std::vector<std::shared_ptr<TransactionBase>> getAll(TransactionKind kind) const;
    // Every transaction in insertion order; the bag is empty afterwards.
    std::vector<std::shared_ptr<TransactionBase>> removeAll();
    std::size_t countTransactions() const { return m_transactions.size(); }

private:
    std::vector<std::shared_ptr<TransactionBase>> m_transactions;
};

} // namespace talvenet
