#pragma once
// The first page of the edit wizard; what every page does is in edit_page.h.

#include "edit/edit_page.h"
#include "jobdata/job_model.h"

class QComboBox;

// The job data page: customer, operator, field, conditions, tip size,
// notes and weather (dialog 178).
class CEditFdatDataDialog : public CEditPage {
  Q_OBJECT

 public:
  explicit CEditFdatDataDialog(QWidget* parent = nullptr);
  // The facts are not used by this page; they are taken for symmetry.
  void SetRecord(const JobModel& record, const JobFacts& facts = {});

 protected:
  void Initialise() override;
  void Accept() override;

 private:
  void CustomerChosen(int index);
  void OperatorChosen(int index);
  void FieldChosen(int index);

  QComboBox* customer_;
  QComboBox* operator_;
  QComboBox* field_;
  QComboBox* tipSize_;
  QComboBox* observationTime_;
};
