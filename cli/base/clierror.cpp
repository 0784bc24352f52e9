/*
 * Writes reports to standard output and keeps one static code, which stays as last stored until
 * log(), setErrorCode() or reset() overwrites it, so output printed after a failure does not clear
 * it.
 */
#include "cli/base/clierror.h"

#include <iostream>

#include "cli/base/cliformatter.h"

int CError::m_nErrorCode = 0;

void CError::log(const std::string& message, const std::string& detail, int code) {
    std::cout << "\n" << CFormatter().format(message, "Error: ", 79) << "\n";
    std::cout << (detail.empty() ? std::string("\n") : detail + "\n") << std::flush;
    m_nErrorCode = code;
}

void CError::report(const std::string& message, const std::string& detail) { log(message, detail, 1); }

int CError::errorCode() { return m_nErrorCode; }

void CError::reset() { m_nErrorCode = 0; }

void CError::setErrorCode(int code) { m_nErrorCode = code; }

bool CError::isOK() { return m_nErrorCode == 0; }
