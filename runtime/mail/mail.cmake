# E-mail: the mail thread and the SMTP client on libcurl.
list(APPEND PANEL_RUNTIME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EmailAddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MailRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MimeMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MimeText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SendEmailThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmtpClient.cpp)
list(APPEND PANEL_RUNTIME_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
