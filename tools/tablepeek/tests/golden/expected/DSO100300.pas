  // 주문 확인(100300)
  TRequest100300 = class(TRequest)
  private
    FOrd_no: Int64;
  protected
  public
    constructor Create(const AReqJO:TJsonObject; const AResponseEvent:TRequestResponseEvent = nil); overload;
    constructor Create(
      const AOrd_no: Int64;
      const AResponseEvent: TRequestResponseEvent = nil); overload;

    procedure PrepareRequest; override;
    procedure ProcessResponse; override;
    procedure ProcessError(
      const AErrorCode: Integer;
      const AMsg: string); override;

    property Ord_no: Int64 read FOrd_no write FOrd_no;
  end;

implementation

// 주문 확인
{ TRequest100300}

constructor TRequest100300.Create(const AReqJO:TJsonObject; const AResponseEvent:TRequestResponseEvent = nil);
begin
  inherited Create;

  FDSOId := '100300'; 
  FOnRequestResponse := AResponseEvent;
  FReqJO.Assign(AReqJO);
  // 
  FOrd_no := FReqJO.I['ord_no']; // 주문번호, ord_no, ord_no, long64, 10, 0, 0, 0, 0;
end;

constructor TRequest100300.Create(
  const AOrd_no: Int64;
  const AResponseEvent: TRequestResponseEvent = nil);
begin
  inherited Create;

  FDSOId := '100300'; 
  FOnRequestResponse := AResponseEvent;
  //
  FOrd_no := AOrd_no; // 주문번호, ord_no, ord_no, long64, 10, 0, 0, 0, 0;
  // 
  FReqJO.I['ord_no'] := FOrd_no; // 주문번호, ord_no, ord_no, long64, 10, 0, 0, 0, 0;
end;

procedure TRequest100300.PrepareRequest;
begin
  QuorelApi.SetTRFieldLong64(FDSOId, 'InBlock1', 'ord_no', FOrd_no);
end;

procedure TRequest100300.ProcessResponse;
var
  I: Integer;
  LRowCount: Integer;
  LJA: TJsonArray;
  LJO: TJsonObject;
begin

  FIsReqDone := True;
  FNextReqId := -1;
  DoResponse;
end;

procedure TRequest100300.ProcessError(
  const AErrorCode: Integer;
  const AMsg: string);
begin
  inherited;
end;
