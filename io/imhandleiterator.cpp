/*
 * Wraps a handle list that grows only at its end, so iteration follows the order of insertion.
 */
#include "io/imhandleiterator.h"

IMHandleIterator::iterator IMHandleIterator::begin() { return m_handles.begin(); }

IMHandleIterator::iterator IMHandleIterator::end() { return m_handles.end(); }

unsigned int IMHandleIterator::count() const { return m_handles.size(); }

void IMHandleIterator::Insert(IMHANDLE handle) { m_handles.push_back(handle); }
