// KSeF's intake limits as findings.
#include "validator/ksef_intake.hpp"

#include <string>

namespace valmoro::validator {

// Returns the mark finding first and the size finding second; an empty vector means KSeF would
// take the file at intake as far as these two limits go.
std::vector<errors::ValidationError> KSeFIntakeFindings(bool byteOrderMark, std::int64_t size,
                                                        const std::function<bool()>& hasAttachment) {
    std::vector<errors::ValidationError> found;
    if (byteOrderMark) {
        errors::ValidationError mark = errors::NewValidationError(errors::kByteOrderMark, 1, 0);
        mark.SourceRef = std::string(kKSeFVerificationSource);
        found.push_back(std::move(mark));
    }
    // A file of at most 1,000,000 bytes passes whatever it holds, so the attachment question,
    // which may need the parsed tree, is asked only above the smaller limit, and only once.
    if (size > kKSeFMaxInvoiceSize) {
        const bool attachment = hasAttachment();
        const std::int64_t limit = attachment ? kKSeFMaxInvoiceSizeWithAttachment : kKSeFMaxInvoiceSize;
        // With 1,500,000 bytes: an attachment gives the 3,000,000 limit and no finding, while none
        // gives a finding at the 1,000,000 limit.
        if (size > limit) {
            const std::string bytes = std::to_string(size);
            errors::ValidationError tooLarge = errors::NewValidationError(errors::kOverKSeFSize, 0, 0);
            tooLarge.WithCustomMessages(
                attachment ? "Plik ma " + bytes +
                                 " bajtów; KSeF przyjmuje fakturę z załącznikiem (Zalacznik) do 3 000 000 bajtów."
                           : "Plik ma " + bytes +
                                 " bajtów; KSeF przyjmuje fakturę bez załącznika (Zalacznik) do 1 000 000 bajtów.",
                attachment ? "File has " + bytes +
                                 " bytes; KSeF accepts an invoice with an attachment (Zalacznik) up to 3,000,000 bytes."
                           : "File has " + bytes +
                                 " bytes; KSeF accepts an invoice without an attachment (Zalacznik) up to 1,000,000 "
                                 "bytes.");
            // The value is the decimal byte count as the message shows it, with no separators.
            tooLarge.WithValue(bytes);
            tooLarge.SourceRef = std::string(kKSeFVerificationSource);
            found.push_back(std::move(tooLarge));
        }
    }
    return found;
}

}  // namespace valmoro::validator
