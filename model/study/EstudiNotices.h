#pragma once

// The study's own helpers for sending change notices; only the study's sources include it.

#include "model/study/Estudi.h"
#include "model/study/StudyObserver.h"

#include <algorithm>
#include <cstddef>
#include <utility>

template <typename... Parameters, typename... Arguments>
void TEstudi::Notify(void (TStudyObserver::*notice)(Parameters...), Arguments &&...arguments) const
{
    if (m_noticesMuted > 0 || m_observers.empty())
        return;
    // An observer removed while the others are told leaves a gap, closed afterwards, so that
    // no one is skipped.
    ++m_notifying;
    for (std::size_t i = 0; i < m_observers.size(); ++i)
        if (TStudyObserver *observer = m_observers[i])
            (observer->*notice)(arguments...);
    if (--m_notifying == 0)
        m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), nullptr),
                          m_observers.end());
}

class TEstudi::TMutedNotices
{
public:
    explicit TMutedNotices(const TEstudi &study) : m_study(study) { ++m_study.m_noticesMuted; }
    ~TMutedNotices() { --m_study.m_noticesMuted; }
    TMutedNotices(const TMutedNotices &) = delete;
    TMutedNotices &operator=(const TMutedNotices &) = delete;

private:
    const TEstudi &m_study;
};

class TEstudi::TResetNotice
{
public:
    explicit TResetNotice(TEstudi &study) : m_study(study)
    {
        m_study.Notify(&TStudyObserver::StudyAboutToBeReset);
        ++m_study.m_noticesMuted;
    }
    ~TResetNotice()
    {
        --m_study.m_noticesMuted;
        m_study.Notify(&TStudyObserver::StudyReset);
    }
    TResetNotice(const TResetNotice &) = delete;
    TResetNotice &operator=(const TResetNotice &) = delete;

private:
    TEstudi &m_study;
};
